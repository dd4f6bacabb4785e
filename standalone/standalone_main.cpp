#include "standalone/standalone_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "framework/logging.h"
#include "standalone/address_space_reserve.h"
#include "standalone/audio_layout_resolver.h"
#include "standalone/backends/dummy_backend.h"
#include "standalone/backends/jack_backend.h"
#include "standalone/backends/native_backend.h"
#include "standalone/close_signals.h"
#include "standalone/command_line.h"
#include "standalone/run_wrapper.h"

namespace {

int run_dummy(const StandaloneOptions& options) {
    fw::AudioLayout layout = resolve_audio_layout(options);
    return run_wrapper_dummy(std::make_unique<DummyBackend>(options, std::move(layout)), options);
}

// A backend named on the command line: it runs, or its failure ends the program (status 1).
template <typename Backend>
int run_named(const StandaloneOptions& options, const char* label,
              int (*run)(std::unique_ptr<AudioBackend>, StandaloneOptions)) {
    auto backend = Backend::create(options);
    if (!backend) {
        fw::log().error("Could not initialize the {} backend: {}", label, backend.error().text());
        return 1;
    }
    return run(std::move(*backend), options);
}

}  // namespace

int standalone_main(int argc, const char* const* argv) {
    // Already done before the constructors ran (main.cpp); again here for a caller other than
    // the program, before it starts any thread.
    prepare_process_signals();
    reserve_less_under_address_space_limit();
    fw::init_logger();

    auto parsed = parse_command_line(std::span(argv, static_cast<std::size_t>(argc)));
    if (auto* exit = std::get_if<CommandLineExit>(&parsed)) {
        std::FILE* stream = exit->to_stdout ? stdout : stderr;
        if ((std::fputs(exit->text.c_str(), stream) < 0 || std::fflush(stream) != 0) &&
            exit->to_stdout) {
            // A help text that did not arrive (a full disk, a closed pipe) is no success.
            std::fprintf(stderr, "Could not write the help text: %s\n", std::strerror(errno));
            return 1;
        }
        return exit->status;
    }
    const auto& options = std::get<StandaloneOptions>(parsed);

    // Opening an audio server blocks for as long as the server does not answer: Ctrl+C must end
    // the program there too.
    start_close_signal_thread();

    switch (options.backend) {
        case BackendChoice::Jack:
            return run_named<JackBackend>(options, "JACK", run_wrapper_jack);
        case BackendChoice::Wasapi:
            return run_named<NativeBackend>(options, "WASAPI", run_wrapper_wasapi);
        case BackendChoice::Dummy:
            return run_dummy(options);
        case BackendChoice::Auto:
            break;
    }

    // The JACK error is dropped unlogged: without a JACK server the device layer is the norm.
    if (auto jack = JackBackend::create(options)) {
        fw::log().info("Using the JACK backend");
        return run_wrapper_jack(std::move(*jack), options);
    }
    auto native = NativeBackend::create(options);
    if (native) {
        fw::log().info("Using the WASAPI backend");
        return run_wrapper_wasapi(std::move(*native), options);
    }
    fw::log().error(
        "Could not initialize either the JACK or the WASAPI backends, falling back to the dummy "
        "audio backend: {}",
        native.error().text());
    fw::log().error("Falling back to the dummy audio backend, audio and MIDI will not work");
    return run_dummy(options);
}
