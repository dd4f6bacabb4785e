// The JACK backend's run on a stand-in for libjack, where the server's answers are chosen.
#include <gtest/gtest.h>

#include "standalone/backends/jack_backend.h"

namespace {

// Handles that are only compared and passed back, never looked into.
int g_client_object = 0;
int g_port_object = 0;

jack_client_t* open_client(const char*, jack_options_t, jack_status_t* status, ...) {
    *status = static_cast<jack_status_t>(0);
    return reinterpret_cast<jack_client_t*>(&g_client_object);
}

jack_port_t* register_port(jack_client_t*, const char*, const char*, unsigned long, unsigned long) {
    return reinterpret_cast<jack_port_t*>(&g_port_object);
}

// A server that takes the client and its ports but refuses to activate it.
JackLibrary refusing_activation() {
    JackLibrary jack{};
    jack.client_open = open_client;
    jack.client_close = [](jack_client_t*) { return 0; };
    jack.port_register = register_port;
    jack.set_process_callback = [](jack_client_t*, JackProcessCallback, void*) { return 0; };
    jack.on_info_shutdown = [](jack_client_t*, JackInfoShutdownCallback, void*) {};
    jack.activate = [](jack_client_t*) { return -1; };
    return jack;
}

struct SilentProcessor : BlockProcessor {
    void process_block(fw::OutputChannels, fw::AuxInputs, std::span<const fw::NoteEvent>,
                       const fw::Transport&) override {}
};

TEST(JackBackendRun, ClientThatCannotBeActivatedEndsTheRunWithAnError) {
    const JackLibrary jack = refusing_activation();
    auto backend = JackBackend::create(StandaloneOptions{}, jack);
    ASSERT_TRUE(backend) << backend.error().text();
    SilentProcessor processor;
    const std::atomic<bool> stop_flag{false};
    const auto ran = (*backend)->run(processor, stop_flag);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), "Could not activate the JACK client");
}

}  // namespace
