// The process's one UI event loop, run by the UI thread, and the post operation through which
// every other thread (and the UI thread itself) hands it closures.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>

namespace editor_kit {

// [any thread] Queues the closure for the UI loop; false (closure dropped) when no loop runs, so
// a post after the loop has ended is refused. A closure that runs out of memory ends there, with
// a line in the log.
bool post_to_ui(std::function<void()> closure);
// [any thread] True while the UI loop accepts posts.
bool ui_loop_running();
// [any thread but the UI thread] Posts the closure and waits, at most `limit`, until it has run
// or the UI thread has finished tearing the toolkit down. So a caller that goes on to end the
// process does not race the UI thread's release of its windows and of the application.
void post_and_settle(std::function<void()> closure, std::chrono::milliseconds limit);

// [UI thread] Creates the one QGuiApplication of the process and a context object that posted
// closures run on; false with a reason when no display platform is available or the
// address-space limit leaves the toolkit too little room.
bool open_ui_loop(std::string* error);
// [UI thread] Runs the loop until the toolkit quits it (the last shown window was hidden), then
// refuses further posts and drops `before_close` (windows must go before the application).
// The toolkit ends the process itself (exit) from inside the loop when it loses its display (the
// X server died, or another client killed its connection). Then, still on the UI thread, posts
// are refused from that moment and `display_lost` runs (it must not call into the toolkit); when
// it returns true (it told someone who stops the process) the exit waits: the process ends with
// status 1 within 10 s unless another thread ends it first, and the static destructors never
// run under threads that still work.
void run_ui_loop(const std::function<void()>& before_close, std::function<bool()> display_lost);
// [any thread] True once the toolkit has lost its display and is ending the process.
bool ui_display_lost();

// [any thread] Starts a detached thread; when none can be created, "failed to spawn thread: "
// and the system's reason.
std::expected<void, std::string> spawn_detached(std::function<void()> body);

}  // namespace editor_kit
