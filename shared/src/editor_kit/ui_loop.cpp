#include "editor_kit/ui_loop.h"

#include "editor_kit/address_space_floor.h"
#include "editor_kit/display_probe.h"
#include "editor_kit/scene_graph_choice.h"
#include "editor_kit/session_bus.h"
#include "framework/logging.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace editor_kit {

namespace {

// The application's command line. Qt keeps (and edits) it for the application's life.
struct ToolkitArguments {
    std::string name = "tarvex_moskel_jorl_zorp", flag = "-platform", platform;
    int argc = 3;
    char* argv[4] = {name.data(), flag.data(), platform.data(), nullptr};
};

struct UiLoop {
    std::mutex mutex;
    std::condition_variable settled;
    QObject* context = nullptr;  // lives on the UI thread while running
    bool running = false;
    bool active = false;  // from the set-up until the application is gone
    bool display_lost = false;
    std::function<bool()> on_display_lost;
    std::thread::id thread;
    std::unique_ptr<ToolkitArguments> arguments;  // the running application's
};

// How long the UI thread holds the toolkit's exit for the host's own stop.
inline constexpr std::chrono::seconds display_lost_grace{10};

// Never destroyed: detached threads may still post while the process exits.
UiLoop& loop() {
    static UiLoop* instance = new UiLoop;
    return *instance;
}

// Registered once, before the first loop runs. Only the toolkit calls exit() on the UI thread
// while the loop runs, and it does so only when its display connection broke.
void toolkit_exit_hook() {
    UiLoop& l = loop();
    std::function<bool()> action;
    {
        std::lock_guard lock(l.mutex);
        if (!l.running || l.thread != std::this_thread::get_id()) return;
        // Nothing would run a post now, and nobody must wait for one.
        l.running = false;
        l.active = false;
        l.display_lost = true;
        action = std::move(l.on_display_lost);
        l.settled.notify_all();
    }
    // With no window to tell, nobody stops: the toolkit's exit goes on.
    if (!action || !action()) return;
    std::this_thread::sleep_for(display_lost_grace);
    fw::end_process(1);
}

}  // namespace

bool post_to_ui(std::function<void()> closure) {
    UiLoop& l = loop();
    std::lock_guard lock(l.mutex);
    if (!l.running || !l.context) return false;
    // The toolkit's queue hands the closure over under a lock that the thread sanitizer cannot
    // see. The post holds the loop's lock until the closure is queued, so taking that lock before
    // the closure runs shows the hand-over to the sanitizer too.
    return QMetaObject::invokeMethod(
        l.context,
        [closure = std::move(closure)] {
            { std::lock_guard handed_over(loop().mutex); }
            // Qt cannot take an exception back out of a queued call (it ends the process): work
            // that runs out of memory is dropped, and the loop goes on.
            try {
                closure();
            } catch (const std::bad_alloc&) {
                fw::log().error("Out of memory: an update of the editor window was dropped");
            }
        },
        Qt::QueuedConnection);
}

bool ui_loop_running() {
    UiLoop& l = loop();
    std::lock_guard lock(l.mutex);
    return l.running;
}

bool ui_display_lost() {
    UiLoop& l = loop();
    std::lock_guard lock(l.mutex);
    return l.display_lost;
}

bool open_ui_loop(std::string* error) {
    if (auto fits = toolkit_address_space_fits(); !fits) {
        if (error) *error = fits.error();
        return false;
    }
    // Qt starts on the platform found reachable, not on one of its own choice that can end the
    // process. Built in place: argv points into it.
    auto platform = probe_display_platform();
    if (!platform) {
        if (error) *error = platform.error();
        return false;
    }
    prevent_session_bus_autolaunch();
    std::unique_ptr<ToolkitArguments> args(new ToolkitArguments{.platform = platform->name});
    auto* app = new QGuiApplication(args->argc, args->argv);
    platform->display_hold.reset();  // the toolkit holds its own connection now
    app->setQuitOnLastWindowClosed(true);
    choose_scene_graph();
    UiLoop& l = loop();
    std::lock_guard lock(l.mutex);
    l.arguments = std::move(args);
    l.context = new QObject;
    l.running = true;
    l.active = true;
    l.thread = std::this_thread::get_id();
    return true;
}

void run_ui_loop(const std::function<void()>& before_close, std::function<bool()> display_lost) {
    UiLoop& l = loop();
    {
        std::lock_guard lock(l.mutex);
        l.on_display_lost = std::move(display_lost);
    }
    // As late as possible: it runs before the destructors of everything set up until now.
    static const bool hooked = std::atexit(toolkit_exit_hook) == 0;
    (void)hooked;
    QGuiApplication::exec();
    QObject* context = nullptr;
    {
        std::lock_guard lock(l.mutex);
        l.running = false;
        l.on_display_lost = nullptr;
        context = std::exchange(l.context, nullptr);
    }
    if (before_close) before_close();
    delete context;  // closures still queued for it are dropped unrun
    delete QGuiApplication::instance();
    std::lock_guard lock(l.mutex);
    l.arguments.reset();
    l.active = false;
    l.settled.notify_all();
}

void post_and_settle(std::function<void()> closure, std::chrono::milliseconds limit) {
    UiLoop& l = loop();
    auto done = std::make_shared<bool>(false);
    // A refused post still waits for the tear-down that refused it.
    post_to_ui([&l, done, closure = std::move(closure)] {
        closure();
        std::lock_guard lock(l.mutex);
        *done = true;
        l.settled.notify_all();
    });
    std::unique_lock lock(l.mutex);
    if (!l.active || l.thread == std::this_thread::get_id()) return;
    l.settled.wait_for(lock, limit, [&] { return *done || !l.active; });
}

std::expected<void, std::string> spawn_detached(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error& e) {
        return std::unexpected("failed to spawn thread: " + e.code().message());
    }
    return {};
}

}  // namespace editor_kit
