// Console control events as POSIX signals, answered on a thread of their own: SIGINT and SIGQUIT
// (Ctrl+C, Ctrl+\) and SIGHUP and SIGTERM (terminal closed, shut-down). The signals are blocked
// in every thread, so none of them ends the process by its default action; the handler thread
// takes them with sigwait and runs the registered closure. Only where that thread cannot be
// started do they keep their default action.
#pragma once

#include <expected>
#include <functional>
#include <string>

enum class CloseSignal { Interrupt, Terminate };  // Interrupt: SIGINT, SIGQUIT

// [main thread] Blocks the four signals in the calling thread, and so in every thread it starts
// afterwards. Call first thing in the entry.
void block_close_signals();

// [main thread] block_close_signals, and ignores SIGPIPE and SIGXFSZ: a write to a closed pipe or
// past the file-size limit then fails with EPIPE or EFBIG like any other failed write. The
// program runs it before any constructor of its own or of a library (see main.cpp).
void prepare_process_signals();

// [main thread] Starts the handler thread ahead of the registration, before a step that can
// block for as long as another program does not answer (opening an audio server): until a
// handler is registered, a close signal ends the process at once with status 0, the status of a
// run ended by Ctrl+C. Does nothing when the thread runs already; a thread that cannot start is
// started again by the registration.
void start_close_signal_thread();

// Starts `body` on a detached thread of its own; false when no thread can be created.
using CloseSignalThreadStart = bool (*)(void (*body)());

// [main thread] Once per process: registers `handler`, which from then on runs on the handler
// thread for every signal that arrives, and starts that thread unless it runs already (with
// `start`, a test's stand-in for the thread's creation; by default a std::thread). A second call
// fails with "Ctrl-C error: Ctrl-C signal handler already registered". A thread that cannot start
// gives "Ctrl-C error: Unexpected system error" and unblocks the four signals in the calling
// thread: they then end the process by their default action, as in any program.
std::expected<void, std::string> install_close_signal_handler(
    std::function<void(CloseSignal)> handler, CloseSignalThreadStart start = nullptr);
