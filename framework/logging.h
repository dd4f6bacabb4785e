// The process logger and the fatal-error hook.
// TARVEX_LOG unset: the standard error stream; otherwise the path of a log file.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

namespace fw {

// [main thread] Sets up the logger once; later calls do nothing. Also records the calling thread
// as the main thread for the fatal-error hook.
void init_logger();

// [any thread] The process logger (a standard-error logger until init_logger has run).
spdlog::logger& log();

// Raised by fatal() on threads other than the main thread; the program's thread bodies catch it,
// which ends that thread.
struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// [any thread] Ends the process with `status` at once, after flushing the log and the standard
// streams: no static destructor runs under threads that still work.
[[noreturn]] void end_process(int status);

// [any thread] A failure the program cannot continue from: logs the message with the thread's
// name ("main", its own name, or "unnamed") and the source file and line at error level; on the
// main thread ends the process with status 101.
[[noreturn]] void fatal(const std::string& message,
                        std::source_location where = std::source_location::current());

}  // namespace fw
