// The standalone run: builds the host around the plugin, starts the audio thread and the editor,
// waits until the program is to end (the editor's window closed, or without an editor Ctrl+C;
// SIGTERM and SIGHUP in either case), stops the audio thread and releases everything.
#pragma once

#include <memory>

#include "standalone/backends/audio_backend.h"
#include "standalone/standalone_options.h"

// [main thread] One instance per backend kind; each registers its own background worker.
// Returns once the audio thread has stopped and the host is released; when the editor had opened,
// its UI thread still runs then, so the process ends right there with status 0 instead.
void run_wrapper_jack(std::unique_ptr<AudioBackend> backend, StandaloneOptions options);
void run_wrapper_wasapi(std::unique_ptr<AudioBackend> backend, StandaloneOptions options);
void run_wrapper_dummy(std::unique_ptr<AudioBackend> backend, StandaloneOptions options);
