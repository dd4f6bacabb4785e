/*
 * Turns the program's arguments into StandaloneOptions, or into a CommandLineExit carrying help or
 * an error text. One table, option_defs, describes the options and drives both the help text and
 * the parsing. CLI11 only sorts the arguments into option names and raw text; the conversion and
 * range checks are done afterwards by each table entry's apply function. Default values are stored
 * as text and take the same path as typed ones, so both meet the same checks.
 */
#include "standalone/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace {

// Stands in when the argument list is empty or its first entry yields no file name.
constexpr std::string_view kDefaultProgram = "tarvex_moskel_jorl_zorp";

// This table serves the parsing and the long help. The short help and the error text in
// apply_backend spell the names out themselves, so a new backend has to be added there as well.
struct BackendValue {
    std::string_view name;
    BackendChoice choice;
    std::string_view help;
};

constexpr BackendValue kBackendValues[] = {
    {"auto", BackendChoice::Auto, "Automatically pick the backend depending on what's available"},
    {"jack", BackendChoice::Jack, "Use JACK for audio and MIDI"},
    {"wasapi", BackendChoice::Wasapi, "Use WASAPI for audio and MIDI"},
    {"dummy", BackendChoice::Dummy, "Does not playback or receive any audio or MIDI"},
};

// An empty optional of this type means success, so the text is always the reason for a refusal.
struct ParseError {
    std::string reason;
};

// Converts an option's text into its field; an error names why the value was refused.
using Apply = std::function<std::optional<ParseError>(const std::string&, StandaloneOptions&)>;

// One row of the option table. The long name is also the key under which parse_command_line asks
// CLI11 whether the option was given, so it must be unique. The views refer to string literals and
// own nothing.
struct OptionDef {
    char short_name;  // 0: none
    std::string_view long_name;
    std::string_view value_name;
    std::string_view help;
    std::vector<std::string_view> paragraphs;  // further paragraphs of the long help
    // Applied when the option is not given. Without it, the field keeps the value that
    // StandaloneOptions starts with.
    std::optional<std::string_view> default_text;
    Apply apply;
};

// Unsigned decimal: an optional "+", then digits only.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
    // std::from_chars takes no plus sign, so it is removed here: "+512" gives 512. A minus is
    // refused by from_chars for an unsigned type, and a lone "+" by the next line.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text such as "12x", which from_chars would accept as 12.
    // Numbers too large for 64 bits are reported in ec, smaller ones above the caller's limit by
    // the last comparison.
    if (ec != std::errc{} || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

// Decimal floating point with an optional sign; "inf" and "nan" parse (and are refused later
// where they make no sense).
template <typename T>
std::optional<T> parse_float(std::string_view text) {
    bool negative = false;
    // The sign is taken off by hand because std::from_chars accepts a minus but no plus.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A second sign must be refused here: after the plus of "+-5" is removed, from_chars would
    // read the rest as -5.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Tested before ec, because an out-of-range number also sets end behind its last character:
    // "1e999x" is refused, while "1e999" goes on to become infinity.
    if (end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too large for the type: infinity, refused where a finite value is needed.
        value = std::numeric_limits<T>::infinity();
    } else if (ec != std::errc{}) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Accepts whatever text is given, the empty string included. An optional holding an empty string
// therefore means that the option was given without a value, which differs from an optional that
// was never set.
Apply text_field(std::optional<std::string> StandaloneOptions::*field) {
    return [field](const std::string& text, StandaloneOptions& o) -> std::optional<ParseError> {
        o.*field = text;
        return std::nullopt;
    };
}

using FloatCheck = std::optional<std::string_view> (*)(double);

// The text is first converted to the field's own type and only then widened to double for the
// check, so the check judges the value that will be stored. The field is written last and stays
// unchanged on a refusal.
template <typename T>
Apply float_field(T StandaloneOptions::*field, FloatCheck check = nullptr) {
    return
        [field, check](const std::string& text, StandaloneOptions& o) -> std::optional<ParseError> {
            auto value = parse_float<T>(text);
            if (!value) return ParseError{"invalid float literal"};
            if (check != nullptr) {
                if (auto why = check(static_cast<double>(*value)))
                    return ParseError{std::string(*why)};
            }
            o.*field = *value;
            return std::nullopt;
        };
}

// The closure copies its parameters, but below_min is only a view, so its text must live as long
// as the option table; string literals do. With the default minimum of 0 that text is never used.
Apply unsigned_field(std::uint32_t StandaloneOptions::*field, std::uint32_t min = 0,
                     std::string_view below_min = {}) {
    return [=](const std::string& text, StandaloneOptions& o) -> std::optional<ParseError> {
        // The limit is the largest 32-bit value, so the cast below cannot cut anything off.
        auto value = parse_unsigned(text, 4294967295u);
        if (!value) return ParseError{"expected an integer from 0 to 4294967295"};
        if (*value < min) return ParseError{std::string(below_min)};
        o.*field = static_cast<std::uint32_t>(*value);
        return std::nullopt;
    };
}

// The comparison is exact and case-sensitive: "jack" is accepted, "JACK" is not.
std::optional<ParseError> apply_backend(const std::string& text, StandaloneOptions& o) {
    for (const auto& v : kBackendValues) {
        if (text == v.name) {
            o.backend = v.choice;
            return std::nullopt;
        }
    }
    return ParseError{"possible values: auto, jack, wasapi, dummy"};
}

// The lower bound is about 44.44: 44.4 rounds to 44 and is refused, 44.5 rounds to 45 and passes.
// The upper bound uses the unrounded value, so 768000.4 is refused too. The finite test is needed
// for NaN, for which both comparisons are false.
std::optional<std::string_view> check_sample_rate(double v) {
    // The filter's cutoff range (20 Hz to 0.45 times the rate) is empty below 20 / 0.45 Hz, and
    // the device layer takes whole hertz: 44.5 is the lowest rate that still rounds above it.
    // No device runs above 768 kHz.
    if (!std::isfinite(v) || std::round(v) < 20.0 / 0.45 || v > 768000.0)
        return "the sample rate must be a finite number from 44.5 to 768000 Hz";
    return std::nullopt;
}

// Refuses zero, negative numbers, NaN and infinity. That covers a number too large for its type,
// such as "1e999", which parse_float hands on as infinity.
std::optional<std::string_view> check_tempo(double v) {
    if (!std::isfinite(v) || !(v > 0.0)) return "the tempo must be a finite number above 0";
    return std::nullopt;
}

// Built on the first call and kept, so references to it stay valid. The order of the rows is the
// order of the help text and also the order in which values are applied: with two invalid values,
// the one whose row comes first is reported.
const std::vector<OptionDef>& option_defs() {
    static const std::vector<OptionDef> defs = {
        {'b',
         "backend",
         "BACKEND",
         "The audio and MIDI backend to use",
         {"The 'auto' option will try all backends in order, and falls back to the dummy backend "
          "with no audio input or output if the other backends are not available.",
          "The default value is `auto`."},
         "auto",
         apply_backend},
        {'l',
         "audio-layout",
         "AUDIO_LAYOUT",
         "The audio layout to use. Defaults to the first layout",
         {"Specifying an empty argument or other invalid value will list all available audio "
          "layouts."},
         std::nullopt,
         text_field(&StandaloneOptions::audio_layout)},
        {'r',
         "sample-rate",
         "SAMPLE_RATE",
         "The audio backend's sample rate",
         {"This setting is ignored when using the JACK backend.", "The default value is `48000`."},
         "48000",
         float_field(&StandaloneOptions::sample_rate, check_sample_rate)},
        {'p',
         "period-size",
         "PERIOD_SIZE",
         "The audio backend's period size",
         {"This setting is ignored when using the JACK backend.", "The default value is `512`."},
         "512",
         unsigned_field(&StandaloneOptions::period_size, 1, "the period size must be at least 1")},
        {0,
         "input-latency",
         "INPUT_LATENCY",
         "The amount of latency added in seconds between the input and output audio streams. If "
         "this value is too small, then underflows may occur",
         {"This setting is ignored when using the JACK backend.",
          "The default value is `0.15` (150 ms)."},
         "0.15",
         float_field(&StandaloneOptions::input_latency)},
        {0,
         "input-capacity",
         "INPUT_CAPACITY",
         "The capacity of the input to output audio channel buffer in seconds. If this is too "
         "small, then overflows may occur. This should be at least twice as large as the "
         "`input_latency`",
         {"This setting is ignored when using the JACK backend.",
          "The default value is `0.4` (400 ms)."},
         "0.4",
         float_field(&StandaloneOptions::input_capacity)},
        {0,
         "midi-capacity",
         "MIDI_CAPACITY",
         "The capacity of the MIDI event queue. If this is too small, then MIDI messages may be "
         "dropped",
         {"The default value is `2048`."},
         "2048",
         unsigned_field(&StandaloneOptions::midi_capacity)},
        {0,
         "input-device",
         "INPUT_DEVICE",
         "The input device for the ALSA, CoreAudio, and WASAPI backends. No input will be "
         "connected if this is not specified",
         {"Specifying an empty string or other invalid value will list all available input "
          "devices."},
         std::nullopt,
         text_field(&StandaloneOptions::input_device)},
        {0,
         "output-device",
         "OUTPUT_DEVICE",
         "The output device for the ALSA, CoreAudio, and WASAPI backends",
         {"Specifying an empty string or other invalid value will list all available output "
          "devices."},
         std::nullopt,
         text_field(&StandaloneOptions::output_device)},
        {0,
         "midi-input",
         "MIDI_INPUT",
         "The input MIDI device for the ALSA, CoreAudio, and WASAPI backends",
         {"Specifying an empty string or other invalid value will list all available MIDI "
          "inputs."},
         std::nullopt,
         text_field(&StandaloneOptions::midi_input)},
        {0,
         "midi-output",
         "MIDI_OUTPUT",
         "The output output device for the ALSA, CoreAudio, and WASAPI backends",
         {"Specifying an empty string or other invalid value will list all available MIDI "
          "output."},
         std::nullopt,
         text_field(&StandaloneOptions::midi_output)},
        {0,
         "connect-jack-inputs",
         "CONNECT_JACK_INPUTS",
         "If set to a port name ('foo:bar_1'), then all all inputs will be connected to that "
         "port. If the option is set to a comma separated list of port names "
         "('foo:bar_1,foo:bar_2') then the input ports will be connected in that order. No "
         "inputs will be connected if the port option is not set",
         {"This option is only used with the JACK backend."},
         std::nullopt,
         text_field(&StandaloneOptions::connect_jack_inputs)},
        {0,
         "connect-jack-midi-input",
         "CONNECT_JACK_MIDI_INPUT",
         "If set, then the plugin's MIDI input port will be connected to this JACK MIDI output "
         "port",
         {"This option is only used with the JACK backend."},
         std::nullopt,
         text_field(&StandaloneOptions::connect_jack_midi_input)},
        {0,
         "connect-jack-midi-output",
         "CONNECT_JACK_MIDI_OUTPUT",
         "If set, then the plugin's MIDI output port will be connected to this JACK MIDI input "
         "port",
         {"This option is only used with the JACK backend.", "The default value is `None`."},
         std::nullopt,
         text_field(&StandaloneOptions::connect_jack_midi_output)},
        {0,
         "dpi-scale",
         "DPI_SCALE",
         "The editor's DPI scaling factor",
         {"This option is ignored on macOS.", "The default value is `1.0`."},
         "1.0",
         float_field(&StandaloneOptions::dpi_scale)},
        {0,
         "tempo",
         "TEMPO",
         "The transport's tempo",
         {"The default value is `120`."},
         "120",
         float_field(&StandaloneOptions::tempo, check_tempo)},
        {0,
         "timesig-num",
         "TIMESIG_NUM",
         "The time signature's numerator",
         {"The default value is `4`."},
         "4",
         unsigned_field(&StandaloneOptions::timesig_num)},
        {0,
         "timesig-denom",
         "TIMESIG_DENOM",
         "The time signature's denominator",
         {"The default value is `4`."},
         "4",
         unsigned_field(&StandaloneOptions::timesig_denom, 1,
                        "the time signature's denominator must be at least 1")},
    };
    return defs;
}

// Keeps only the last part of the path: "/usr/bin/tool" gives "tool". A path that ends in a slash
// has no file name and gives the default.
std::string program_name(std::span<const char* const> args) {
    if (args.empty() || args[0] == nullptr) return std::string(kDefaultProgram);
    auto name = std::filesystem::path(args[0]).filename().string();
    return name.empty() ? std::string(kDefaultProgram) : name;
}

std::string usage_line(const std::string& program) {
    return "Usage: " + program + " [OPTIONS]\n";
}

std::string option_heading(const OptionDef& def) {
    // Six characters either way: "  -b, " for an option with a short name, six spaces for one
    // without, so that the long names line up.
    std::string line = def.short_name != 0 ? std::string("  -") + def.short_name + ", " : "      ";
    line += "--";
    line += def.long_name;
    line += " <";
    line += def.value_name;
    line += ">\n";
    return line;
}

constexpr std::string_view kIndent = "          ";

// The short form prints one line of help per option. The full form adds the further paragraphs, a
// list of the backends and blank lines between the options.
std::string help_text(const std::string& program, bool full) {
    std::string out = usage_line(program);
    out += "\nOptions:\n";
    for (const auto& def : option_defs()) {
        out += option_heading(def);
        out += kIndent;
        out += def.help;
        if (!full) {
            // The short form has no room for the described list of backends, so their names go on
            // the same line.
            if (def.long_name == "backend") {
                out += " [possible values: auto, jack, wasapi, dummy]";
            }
            out += "\n";
            continue;
        }
        // The period is added here and left out in the short form, so the help texts in the table
        // must not end with one.
        out += ".\n";
        for (auto paragraph : def.paragraphs) {
            out += "\n";
            out += kIndent;
            out += paragraph;
            out += "\n";
        }
        if (def.long_name == "backend") {
            out += "\n";
            out += kIndent;
            out += "Possible values:\n";
            for (const auto& v : kBackendValues) {
                out += kIndent;
                out += "- ";
                out += v.name;
                out += ":";
                // Pads the names to a common column: "auto" gets three spaces, "wasapi" one. The
                // subtraction is unsigned, so a name of more than seven characters would wrap to a
                // huge count.
                out += std::string(7 - v.name.size(), ' ');
                out += v.help;
                out += "\n";
            }
        }
        out += "\n";
    }
    // The help flags are not rows of the option table, so their entry is written by hand, one for
    // both spellings.
    out += "  -h, --help\n";
    out += kIndent;
    out +=
        full ? "Print help (see a summary with '-h')\n" : "Print help (see more with '--help')\n";
    return out;
}

// Errors carry 2 and false where a help request carries 0 and true. The usage line follows the
// message, so each refusal also shows how the program is called.
CommandLineExit command_line_error(const std::string& program, const std::string& message) {
    return {2, false,
            "error: " + message + "\n\n" + usage_line(program) +
                "\nFor more information, try '--help'.\n"};
}

// The arguments that no option took, in the order given.
std::string extras_message(const std::vector<std::string>& extras) {
    std::string message = extras.size() > 1 ? "The following arguments were not expected:"
                                            : "The following argument was not expected:";
    for (const std::string& arg : extras) {
        message += ' ';
        message += arg;
    }
    return message;
}

}  // namespace

std::string short_help(const std::string& program) {
    return help_text(program, false);
}
std::string long_help(const std::string& program) {
    return help_text(program, true);
}

// Works in four steps: register the options with CLI11, split the arguments, parse them into text,
// and convert that text row by row. Values are converted only after the whole line has parsed, so
// "--tempo=0 --help" prints the help and not the complaint about the tempo.
CommandLineResult parse_command_line(std::span<const char* const> args) {
    const std::string program = program_name(args);
    const auto& defs = option_defs();

    CLI::App app;
    // CLI11 starts with "-h,--help" as one flag. Narrowing it to "-h" comes first, which frees
    // "--help" for the second flag; the two then raise different exceptions and lead to the two
    // help lengths.
    app.set_help_flag("-h");
    app.set_help_all_flag("--help");
    app.allow_extras(false);
    // Given its full size at once, because CLI11 keeps a reference to each element and a later
    // reallocation would leave those dangling. Index i belongs to defs[i] throughout.
    std::vector<std::string> values(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const auto& def = defs[i];
        std::string names = "--" + std::string(def.long_name);
        if (def.short_name != 0) names = std::string("-") + def.short_name + "," + names;
        // Set before parsing, so the element holds the default text unless the parser overwrites
        // it.
        if (def.default_text) values[i] = std::string(*def.default_text);
        // Each option takes exactly one value; a further plain argument is left over and reported
        // instead of being swallowed.
        app.add_option(names, values[i])->expected(1)->allow_extra_args(false);
    }

    std::vector<std::string> rest;
    // Starts at 1 because the first argument is the program's name.
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i] ? args[i] : "";
        // "--name=value" as two arguments, so that "--name=" gives the empty value it names.
        const auto eq = arg.find('=');
        // Only the first equals sign splits, so a value may contain more of them:
        // "--midi-input=a=b" gives "--midi-input" and "a=b". Arguments with a single dash go to
        // CLI11 unchanged.
        if (arg.starts_with("--") && eq != std::string::npos) {
            rest.push_back(arg.substr(0, eq));
            rest.push_back(arg.substr(eq + 1));
        } else {
            rest.push_back(std::move(arg));
        }
    }
    // For example "--tempo", "90" is handed over as "90", "--tempo".
    std::reverse(rest.begin(), rest.end());  // CLI11 takes the arguments back to front
    try {
        // Help requests are exceptions too, and like ExtrasError they derive from ParseError, so
        // the handler for ParseError has to come last or it would take them all.
        app.parse(rest);
    } catch (const CLI::CallForAllHelp&) {
        return CommandLineExit{0, true, long_help(program)};
    } catch (const CLI::CallForHelp&) {
        return CommandLineExit{0, true, short_help(program)};
    } catch (const CLI::ExtrasError&) {
        // The parser's own message joins them back to front.
        return command_line_error(program, extras_message(app.remaining()));
    } catch (const CLI::ParseError& e) {
        return command_line_error(program, e.what());
    }

    StandaloneOptions options;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const auto& def = defs[i];
        // Asking by the long name also counts uses of the short one, since both belong to the same
        // CLI11 option.
        const bool given = app.count("--" + std::string(def.long_name)) > 0;
        // Skips only options that were neither given nor have a default. A default is applied even
        // when the option is absent, so the table's text, not the initial value in
        // StandaloneOptions, decides the field.
        if (!given && !def.default_text) continue;
        // The first refusal ends the parsing, and the partly filled options are discarded. For
        // "--period-size 0" the reason is "the period size must be at least 1".
        if (auto error = def.apply(values[i], options)) {
            return command_line_error(
                program, "invalid value '" + values[i] + "' for '--" + std::string(def.long_name) +
                             " <" + std::string(def.value_name) + ">': " + error->reason);
        }
    }
    return options;
}
