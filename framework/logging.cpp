#include "framework/logging.h"

#include "framework/log_file_sink.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <spdlog/sinks/stdout_color_sinks.h>

namespace fw {
namespace {

std::once_flag g_once;
std::shared_ptr<spdlog::logger> g_logger;
std::atomic<bool> g_have_main{false};
std::thread::id g_main_thread;
// A thread that was never named carries the name of the thread that started it, on Linux most
// often the main thread's (the program's file name): that name marks a thread as unnamed.
char g_main_name[64] = "";

// spdlog opens the log file with a blocking fopen, which waits for good on a FIFO without a
// reader. The path is tried here first without blocking; a path whose folder is missing goes on
// to spdlog, which creates it. Empty when the file can take the log.
std::string unusable_log_file(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno == ENOENT) return {};
    // ENXIO: a FIFO that nobody reads (or a device that is not there).
    return "Failed opening file " + std::string(path) + " for writing: " +
           (errno == ENXIO ? std::string("nothing reads from it") : std::strerror(errno));
}

std::shared_ptr<spdlog::logger> make_logger() {
    const char* path = std::getenv("TARVEX_LOG");
    std::shared_ptr<spdlog::logger> logger;
    std::string unusable;  // why the file named by TARVEX_LOG cannot take the log
    if (path != nullptr && *path != '\0') {
        unusable = unusable_log_file(path);
        if (unusable.empty()) {
            try {
                logger = std::make_shared<spdlog::logger>("tarvex",
                                                          std::make_shared<LogFileSink>(path));
            } catch (const spdlog::spdlog_ex& e) {
                unusable = e.what();  // names the path and the system's reason
            }
        }
    }
    if (!logger) logger = spdlog::stderr_color_mt("tarvex");
    logger->set_pattern("[%H:%M:%S.%e %l] %v");
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::info);
    // A write the log file does not take is the sink's to report (once); the library's own
    // error lines would reach the user on every failed line.
    logger->set_error_handler([](const std::string&) {});
    if (!unusable.empty()) {
        logger->warn("TARVEX_LOG: {}; logging to the standard error stream instead", unusable);
    }
    return logger;
}

}  // namespace

void init_logger() {
    static std::once_flag main_once;
    log();
    std::call_once(main_once, [] {
        g_main_thread = std::this_thread::get_id();
        pthread_getname_np(pthread_self(), g_main_name, sizeof g_main_name);
        g_have_main.store(true, std::memory_order_release);
    });
}

spdlog::logger& log() {
    std::call_once(g_once, [] { g_logger = make_logger(); });
    return *g_logger;
}

void end_process(int status) {
    log().flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

void fatal(const std::string& message, std::source_location where) {
    const bool have_main = g_have_main.load(std::memory_order_acquire);
    const bool on_main = have_main && std::this_thread::get_id() == g_main_thread;
    char name[64] = "";
    if (!on_main) pthread_getname_np(pthread_self(), name, sizeof name);
    const bool named = name[0] != '\0' && !(have_main && std::string_view(name) == g_main_name);
    const char* thread = on_main ? "main" : (named ? name : "unnamed");
    log().error("thread '{}' failed: {} ({}:{})", thread, message, where.file_name(), where.line());
    log().flush();
    if (on_main) std::_Exit(101);
    throw FatalError(message);
}

}  // namespace fw
