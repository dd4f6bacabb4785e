#include "standalone/close_signals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace {

sigset_t close_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGTERM);
    return set;
}

// Registered once and kept for the life of the process, as the handler thread is.
std::atomic<std::function<void(CloseSignal)>*> g_handler{nullptr};

[[noreturn]] void handler_thread_main() {
    const sigset_t set = close_signal_set();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        auto* handler = g_handler.load(std::memory_order_acquire);
        if (handler == nullptr) std::_Exit(0);  // nothing runs yet that needs stopping
        (*handler)(sig == SIGINT || sig == SIGQUIT ? CloseSignal::Interrupt
                                                   : CloseSignal::Terminate);
    }
}

bool start_detached(void (*body)()) {
    try {
        std::thread(body).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool start_handler_thread(CloseSignalThreadStart start) {
    static std::atomic<bool> running{false};
    if (running.load(std::memory_order_acquire)) return true;
    block_close_signals();
    if (!start(handler_thread_main)) return false;
    running.store(true, std::memory_order_release);
    return true;
}

}  // namespace

void block_close_signals() {
    const sigset_t set = close_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void prepare_process_signals() {
    // The write signals first: once the close signals show as blocked, the set-up is whole.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    block_close_signals();
}

void start_close_signal_thread() {
    start_handler_thread(start_detached);
}

std::expected<void, std::string> install_close_signal_handler(
    std::function<void(CloseSignal)> handler, CloseSignalThreadStart start) {
    static std::atomic<bool> registered{false};
    if (registered.exchange(true)) {
        return std::unexpected(
            std::string("Ctrl-C error: Ctrl-C signal handler already registered"));
    }
    g_handler.store(new std::function<void(CloseSignal)>(std::move(handler)),
                    std::memory_order_release);
    if (!start_handler_thread(start ? start : start_detached)) {
        // Nobody would take the signals: they get their default action back, so that a close
        // signal still ends the process (by the signal, one already waiting at once).
        const sigset_t set = close_signal_set();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return std::unexpected(std::string("Ctrl-C error: Unexpected system error"));
    }
    return {};
}
