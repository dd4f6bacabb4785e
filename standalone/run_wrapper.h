// The standalone run: builds the host around the plugin, starts the audio thread and the editor,
// waits until the program is to end (the editor's window closed, or without an editor Ctrl+C;
// SIGTERM and SIGHUP, or the audio device going away, in either case), stops the audio thread
// and releases everything.
#pragma once

#include <memory>

#include "standalone/backends/audio_backend.h"
#include "standalone/standalone_options.h"

// [main thread] One instance per backend kind; each registers its own background worker.
// Returns the exit status once the audio thread has stopped and the host is released: 0, or 1
// when the device or server went away (which stops the run as SIGTERM does) or the editor
// window's display did (which stops it as a closed window does). When the editor had opened, its
// UI thread still runs then, so the process ends right there with that status. An audio thread
// that does not stop within a few seconds ends the process at once with status 1 (a sound server
// that no longer answers holds it).
int run_wrapper_jack(std::unique_ptr<AudioBackend> backend, StandaloneOptions options);
int run_wrapper_wasapi(std::unique_ptr<AudioBackend> backend, StandaloneOptions options);
int run_wrapper_dummy(std::unique_ptr<AudioBackend> backend, StandaloneOptions options);
