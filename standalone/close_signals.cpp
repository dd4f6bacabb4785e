#include "standalone/close_signals.h"

#include <atomic>
#include <csignal>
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

}  // namespace

void block_close_signals() {
    const sigset_t set = close_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void prepare_process_signals() {
    block_close_signals();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

std::expected<void, std::string> install_close_signal_handler(
    std::function<void(CloseSignal)> handler) {
    static std::atomic<bool> registered{false};
    if (registered.exchange(true)) {
        return std::unexpected(
            std::string("Ctrl-C error: Ctrl-C signal handler already registered"));
    }
    block_close_signals();
    try {
        std::thread([handler = std::move(handler)] {
            const sigset_t set = close_signal_set();
            for (;;) {
                int sig = 0;
                if (sigwait(&set, &sig) != 0) continue;
                handler(sig == SIGINT || sig == SIGQUIT ? CloseSignal::Interrupt
                                                        : CloseSignal::Terminate);
            }
        }).detach();
    } catch (const std::system_error&) {
        return std::unexpected(std::string("Ctrl-C error: Unexpected system error"));
    }
    return {};
}
