// libjack, loaded at run time: the program starts without JACK installed, and the JACK backend
// then fails with the loader's reason.
#pragma once

#include <expected>
#include <string>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>

struct JackLibrary {
    decltype(&jack_client_open) client_open;
    decltype(&jack_client_close) client_close;
    decltype(&jack_get_sample_rate) get_sample_rate;
    decltype(&jack_get_buffer_size) get_buffer_size;
    decltype(&jack_port_register) port_register;
    decltype(&jack_port_get_buffer) port_get_buffer;
    decltype(&jack_port_name) port_name;
    decltype(&jack_set_process_callback) set_process_callback;
    decltype(&jack_on_info_shutdown) on_info_shutdown;
    decltype(&jack_activate) activate;
    decltype(&jack_deactivate) deactivate;
    decltype(&jack_connect) connect;
    decltype(&jack_get_ports) get_ports;
    decltype(&jack_free) free;
    decltype(&jack_transport_query) transport_query;
    decltype(&jack_midi_get_event_count) midi_get_event_count;
    decltype(&jack_midi_event_get) midi_event_get;
    decltype(&jack_set_error_function) set_error_function;
    decltype(&jack_set_info_function) set_info_function;

    // [main thread] The process's one copy, loaded on first use; the loader's message on failure.
    static std::expected<const JackLibrary*, std::string> load();
};

// "Failure | ServerFailed": the names of the flags set in a JACK status.
std::string jack_status_text(jack_status_t status);
