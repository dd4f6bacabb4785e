/*
 * Loads libjack.so.0 at run time and hands out one shared table of its functions. load() runs
 * load_library() once and keeps its outcome, either the table or the error text. A table is
 * returned only when each of its pointers is set, so callers need no null checks on them.
 * jack_status_text() stands apart: it uses only the header's constants and works without the
 * library.
 */
#include "standalone/backends/jack_library.h"

#include <dlfcn.h>

#include <initializer_list>
#include <utility>

#include "framework/logging.h"

namespace {

// Fn is deduced from the field, so the cast takes the signature JACK's header declares. The
// compiler can't check that the symbol string matches that field.
template <typename Fn>
bool bind(void* handle, const char* symbol, Fn& out) {
    out = reinterpret_cast<Fn>(dlsym(handle, symbol));
    return out != nullptr;
}

// JACK's own messages go to the log's debug level: its "cannot connect to server" chatter is not
// one of the program's messages.
void forward_jack_message(const char* message) {
    fw::log().debug("JACK: {}", message);
}

std::expected<JackLibrary, std::string> load_library() {
    void* handle = dlopen("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror() clears its message once read, so the result is kept rather than asked for
        // twice.
        const char* why = dlerror();
        return std::unexpected(
            std::string(why != nullptr ? why : "libjack.so.0 could not be loaded"));
    }
    JackLibrary lib{};
    // The chain stops at the first missing symbol, so dlerror() below describes that one. A field
    // added to JackLibrary needs its own bind here, or it stays null.
    const bool ok = bind(handle, "jack_client_open", lib.client_open) &&
                    bind(handle, "jack_client_close", lib.client_close) &&
                    bind(handle, "jack_get_sample_rate", lib.get_sample_rate) &&
                    bind(handle, "jack_get_buffer_size", lib.get_buffer_size) &&
                    bind(handle, "jack_port_register", lib.port_register) &&
                    bind(handle, "jack_port_get_buffer", lib.port_get_buffer) &&
                    bind(handle, "jack_port_name", lib.port_name) &&
                    bind(handle, "jack_set_process_callback", lib.set_process_callback) &&
                    bind(handle, "jack_on_info_shutdown", lib.on_info_shutdown) &&
                    bind(handle, "jack_activate", lib.activate) &&
                    bind(handle, "jack_deactivate", lib.deactivate) &&
                    bind(handle, "jack_connect", lib.connect) &&
                    bind(handle, "jack_get_ports", lib.get_ports) &&
                    bind(handle, "jack_free", lib.free) &&
                    bind(handle, "jack_transport_query", lib.transport_query) &&
                    bind(handle, "jack_midi_get_event_count", lib.midi_get_event_count) &&
                    bind(handle, "jack_midi_event_get", lib.midi_event_get) &&
                    bind(handle, "jack_set_error_function", lib.set_error_function) &&
                    bind(handle, "jack_set_info_function", lib.set_info_function);
    if (!ok) {
        // Read before dlclose(), which can replace the message.
        const char* why = dlerror();
        dlclose(handle);
        return std::unexpected(std::string(why != nullptr ? why : "libjack.so.0 lacks a function"));
    }
    // Installed before any caller gets the table, so messages from opening a client are already
    // forwarded.
    lib.set_error_function(forward_jack_message);
    lib.set_info_function(forward_jack_message);
    return lib;  // the handle stays open for the life of the process
}

}  // namespace

std::expected<const JackLibrary*, std::string> JackLibrary::load() {
    // A failure is kept too: later calls return the same error without trying again.
    static const auto loaded = load_library();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

std::string jack_status_text(jack_status_t status) {
    static constexpr std::pair<int, const char*> names[] = {
        {JackFailure, "Failure"},
        {JackInvalidOption, "InvalidOption"},
        {JackNameNotUnique, "NameNotUnique"},
        {JackServerStarted, "ServerStarted"},
        {JackServerFailed, "ServerFailed"},
        {JackServerError, "ServerError"},
        {JackNoSuchClient, "NoSuchClient"},
        {JackLoadFailure, "LoadFailure"},
        {JackInitFailure, "InitFailure"},
        {JackShmFailure, "ShmFailure"},
        {JackVersionError, "VersionError"},
        {JackBackendError, "BackendError"},
        {JackClientZombie, "ClientZombie"},
    };
    std::string out;
    for (auto [flag, name] : names) {
        if ((status & flag) == 0) continue;
        if (!out.empty()) out += " | ";
        out += name;
    }
    // A status of 0 gives "0", as do unlisted bits alone their decimal value; unlisted bits beside
    // a named flag are dropped.
    return out.empty() ? std::to_string(static_cast<int>(status)) : out;
}
