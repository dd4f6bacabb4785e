// A plugin's audio input and output configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fw {

struct AudioLayout {
    std::uint32_t main_input_channels = 0;   // 0: no main input
    std::uint32_t main_output_channels = 0;  // 0: no main output
    std::vector<std::uint32_t> aux_input_ports;
    std::vector<std::uint32_t> aux_output_ports;
    std::optional<std::string> name;
    std::optional<std::string> main_input_name;
    std::optional<std::string> main_output_name;
    std::vector<std::string> aux_input_names;
    std::vector<std::string> aux_output_names;
};

}  // namespace fw
