// Console control events as POSIX signals, answered on a thread of their own: SIGINT and SIGQUIT
// (Ctrl+C, Ctrl+\) and SIGHUP and SIGTERM (terminal closed, shut-down). The signals are blocked
// in every thread, so none of them ends the process by its default action; the handler thread
// takes them with sigwait and runs the registered closure.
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

// [main thread] Once per process: starts the handler thread, which runs `handler` for every
// signal that arrives. A second call fails with "Ctrl-C error: Ctrl-C signal handler already
// registered"; a thread that cannot start gives "Ctrl-C error: Unexpected system error".
std::expected<void, std::string> install_close_signal_handler(
    std::function<void(CloseSignal)> handler);
