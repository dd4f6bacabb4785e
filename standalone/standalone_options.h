// The parsed standalone command line, one field per option.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Auto tries JACK, then the native backend, then falls back to the dummy. Jack or Wasapi chosen by
// name has no fallback: if it cannot be created, the program ends with status 1.
enum class BackendChoice : std::uint8_t { Auto, Jack, Wasapi, Dummy };

struct StandaloneOptions {
    BackendChoice backend = BackendChoice::Auto;
    std::optional<std::string> audio_layout;
    float sample_rate = 48000.0f;
    std::uint32_t period_size = 512;
    // At the default rate this is 0.15 * 48000 = 7200 frames, and the capacity below 0.4 * 48000 =
    // 19200.
    float input_latency = 0.15f;  // seconds
    float input_capacity = 0.4f;  // seconds
    std::uint32_t midi_capacity = 2048;
    std::optional<std::string> input_device;
    std::optional<std::string> output_device;
    std::optional<std::string> midi_input;
    std::optional<std::string> midi_output;
    std::optional<std::string> connect_jack_inputs;
    std::optional<std::string> connect_jack_midi_input;
    std::optional<std::string> connect_jack_midi_output;
    double dpi_scale = 1.0;
    float tempo = 120.0f;
    std::uint32_t timesig_num = 4;
    std::uint32_t timesig_denom = 4;
};
