#include "standalone/run_wrapper.h"

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>

#include "framework/logging.h"
#include "plugin/src/params/synth_params.h"
#include "standalone/audio_layout_resolver.h"
#include "standalone/close_signals.h"
#include "standalone/editor_session.h"
#include "standalone/host_editor_context.h"
#include "standalone/standalone_wrapper.h"
#include "standalone/synth_plugin_host.h"

namespace {

// How long the stop waits for the audio thread. A sound server that is alive answers the
// backend's stop call in far less; a frozen one never does.
constexpr std::chrono::seconds kStopLimit{5};

// What the signal thread tells the main thread. Interrupt sets `quit` (read only by the headless
// wait) and ends the wait for the editor's window (through `stop`, which nothing reads once the
// window is open); Terminate also sets `terminate`, which ends either wait. The audio thread
// terminates too, and sets `device_lost`, when its device or server went away; the editor's wait
// sets `display_lost` when the window went with its display.
struct CloseFlags {
    std::atomic<bool> quit{false};
    std::atomic<bool> terminate{false};
    std::atomic<bool> device_lost{false};
    std::atomic<bool> display_lost{false};
    std::stop_source stop;
    std::weak_ptr<StandaloneWrapper> host;
};

void wake(CloseFlags& flags) {
    if (auto host = flags.host.lock()) host->task_runner().wake();
}

void terminate(CloseFlags& flags) {
    flags.terminate.store(true, std::memory_order_release);
    flags.stop.request_stop();
    wake(flags);
}

// The audio thread is held in the backend's stop call by a sound server that does not answer,
// so the stop cannot finish: the process ends here, with one line that says why.
[[noreturn]] void abandon_stop(const std::string& why) {
    fw::log().error("The audio server does not respond: {}", why);
    fw::end_process(1);
}

int run_wrapper(std::unique_ptr<AudioBackend> backend, StandaloneOptions options, int worker_key) {
    using Clock = TaskRunner::Clock;
    const fw::AudioLayout layout = resolve_audio_layout(options);

    auto plugin_host = std::make_unique<SynthPluginHost>();
    SynthPlugin& plugin = plugin_host->plugin;
    std::shared_ptr<SynthParams> params = plugin.params();
    fw::ParamList list = build_param_list(*params);
    auto host = std::make_shared<StandaloneWrapper>(std::move(plugin_host), std::move(list), layout,
                                                    backend->buffer_config(),
                                                    std::string(SynthPlugin::version));
    host->start_task_runner(worker_key);
    // No audio thread exists yet, so nothing else touches the plugin here.
    KitEditor editor = plugin.editor(std::make_shared<HostTaskExecutor>(host));
    host->initialize_plugin();

    auto flags = std::make_shared<CloseFlags>();
    flags->host = host;
    if (auto ok = install_close_signal_handler([flags](CloseSignal signal) {
            flags->quit.store(true, std::memory_order_release);
            if (signal == CloseSignal::Terminate) {
                terminate(*flags);
            } else {
                flags->stop.request_stop();
                wake(*flags);
            }
        });
        !ok) {
        fw::log().error("Error setting close signal callback {}", ok.error());
    }

    auto stop_flag = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> audio_ended;
    std::future<void> audio_thread_ended = audio_ended.get_future();
    std::thread audio_thread;
    try {
        audio_thread = std::thread([host, stop_flag, flags, backend = backend.get(),
                                    ended = std::move(audio_ended)]() mutable {
            host->audio_thread_started();
            try {
                if (auto ran = backend->run(*host, *stop_flag); !ran) {
                    fw::log().error("{}", ran.error());
                    flags->device_lost.store(true, std::memory_order_release);
                    terminate(*flags);
                }
            } catch (const fw::FatalError&) {
                // logged by the fatal-error hook; the run notices nothing until the join
            }
            host->audio_thread_stopped();
            ended.set_value();
        });
    } catch (const std::system_error&) {
        fw::fatal("failed to spawn thread");
    }

    std::optional<std::string> editor_failure;
    // Until the window is open a close signal ends the program: the wait for the window gives up,
    // and the headless wait finds the signal's flags set.
    auto opened = open_editor(editor, host, flags->stop.get_token());
    if (opened) {
        // The main thread serves the editor-side tasks while the window is open; the wait for the
        // close notice runs beside it and wakes it.
        auto closed = std::make_shared<std::atomic<bool>>(false);
        auto wait_for_close = [wait = *opened, closed, flags] {
            if (wait()) flags->display_lost.store(true, std::memory_order_release);
            closed->store(true, std::memory_order_release);
            wake(*flags);
        };
        std::thread waiter;
        try {
            waiter = std::thread(wait_for_close);
        } catch (const std::system_error& e) {
            // Without a thread beside it the main thread waits itself, serving nothing until the
            // window closes.
            fw::log().error("failed to spawn thread: {}", e.code().message());
            wait_for_close();
        }
        while (!closed->load(std::memory_order_acquire) &&
               !flags->terminate.load(std::memory_order_acquire)) {
            host->task_runner().serve(Clock::now() + std::chrono::hours(1));
        }
        if (closed->load(std::memory_order_acquire)) {
            if (waiter.joinable()) waiter.join();
        } else {
            waiter.detach();  // terminated with the window open: it goes with the process
        }
    } else {
        editor_failure = opened.error();
        fw::log().info("No GUI available for {}, blocking indefinitely...", SynthPlugin::name);
        while (!flags->quit.exchange(false, std::memory_order_acq_rel) &&
               !flags->terminate.load(std::memory_order_acquire)) {
            host->task_runner().serve(Clock::now() + std::chrono::milliseconds(10));
        }
    }

    stop_flag->store(true, std::memory_order_release);
    if (audio_thread_ended.wait_for(kStopLimit) != std::future_status::ready) {
        abandon_stop("the audio thread did not stop within " + std::to_string(kStopLimit.count()) +
                     " s");
    }
    audio_thread.join();
    host.reset();
    backend.reset();
    if (editor_failure) fw::log().error("Failed to open editor: {}", *editor_failure);
    const int status = flags->device_lost.load(std::memory_order_acquire) ||
                               flags->display_lost.load(std::memory_order_acquire)
                           ? 1
                           : 0;
    if (editor_threads_may_run()) {
        // The editor kit's UI and pump threads run until the process ends (a UI thread also after
        // a failed opening, whose window may still come): end it here, with the run's status,
        // once the saves still on their way had their last try.
        finish_editor_saves();
        fw::end_process(status);
    }
    return status;
}

}  // namespace

int run_wrapper_jack(std::unique_ptr<AudioBackend> backend, StandaloneOptions options) {
    return run_wrapper(std::move(backend), std::move(options), 1);
}

int run_wrapper_wasapi(std::unique_ptr<AudioBackend> backend, StandaloneOptions options) {
    return run_wrapper(std::move(backend), std::move(options), 2);
}

int run_wrapper_dummy(std::unique_ptr<AudioBackend> backend, StandaloneOptions options) {
    return run_wrapper(std::move(backend), std::move(options), 3);
}
