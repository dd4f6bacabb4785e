// The editor window's file drop target. Two routes are installed side by side, each unless its
// environment switch is present: the window's FileDropArea, registered with the toolkit's drag and
// drop (XDND here; TARVEX_DROP_NO_OLE turns it off), and a filter on the window itself that
// accepts dropped files (TARVEX_DROP_NO_SUBCLASS turns it off), which the drop area takes
// precedence over. Both hand the first dropped file's path to the same handler; the program's
// handler, on_file_dropped, ignores it. The registration runs on the UI thread 350 ms after the
// window is shown, unless TARVEX_NO_DROP is present.
#pragma once

#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

class MainWindow;
class QQuickWindow;

namespace drop_target {

using DropHandler = std::function<void(std::string path)>;

inline constexpr std::chrono::milliseconds registration_delay{350};

// Result codes of the drop area registration, written in the failure line.
inline constexpr std::uint32_t result_ok = 0x0;
inline constexpr std::uint32_t result_not_registered = 0x80040100;  // nothing to revoke
inline constexpr std::uint32_t result_invalid_window = 0x80040102;  // the window has no drop area

// [any thread] An environment switch is on when present, whatever its value (the empty one too).
bool switch_present(const char* name);

// [UI thread] Installs both routes on the window, each unless its switch is present; a route
// installed before is replaced. A null window registers nothing. A drop area that cannot be
// registered writes register_failure_line to the log; the window route still goes in.
void register_target(QQuickWindow* window, DropHandler handler);

// "[drop] RegisterDragDrop falló: 0x<register> (revoke previo: 0x<revoke>)", each code in
// lowercase hexadecimal without leading zeros.
std::string register_failure_line(std::uint32_t register_result, std::uint32_t revoke_result);

// [UI thread] The program's drop handler: a dropped file changes nothing.
void on_file_dropped(std::string path);

}  // namespace drop_target

namespace editor_kit {

// [UI thread] Posted by drop_thread_main: registers the drop target on the window with
// on_file_dropped, when it runs on the owner thread and the window still exists.
void ui_register_drop_target(std::thread::id owner, const QPointer<MainWindow>& window);

// [any thread] Body of the short-lived drop-delay thread: sleeps `delay`, then posts
// ui_register_drop_target to the UI loop.
void drop_thread_main(std::thread::id owner, QPointer<MainWindow> window,
                      std::chrono::milliseconds delay = drop_target::registration_delay);

}  // namespace editor_kit
