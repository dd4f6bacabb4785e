// The command line: defaults, every option's syntax, the help texts and the refused values.
#include "standalone/command_line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Feeds argument lists to parse_command_line and checks which of its two outcomes comes back:
// filled StandaloneOptions, or a CommandLineExit with a status, a text and the stream it belongs
// to. Tests of accepted input go through options_of, which unwraps the options and reports an
// unexpected exit; tests of help and usage look at the exit through parse. The two help texts are
// kept here in full and compared as a whole, while error messages are only searched for a telling
// part.
CommandLineResult parse(std::initializer_list<const char*> rest,
                        const char* program = "/opt/mjz/bin/tarvex_moskel_jorl_zorp") {
    // The list has the shape of argv, with the program path first: parse({"-h"}) passes two
    // entries. The vector holds only pointers, which is enough because the callers pass string
    // literals.
    std::vector<const char*> args{program};
    args.insert(args.end(), rest);
    return parse_command_line(args);
}

// Unwraps the options of a command line that should be accepted, so that a test can compare fields
// directly.
StandaloneOptions options_of(std::initializer_list<const char*> rest) {
    auto result = parse(rest);
    if (auto* exit = std::get_if<CommandLineExit>(&result)) {
        // ADD_FAILURE records the failure and carries on, since the fatal assertions work only in
        // functions returning void. The caller then compares against default options, so further
        // failures after this one are a consequence of it.
        ADD_FAILURE() << "unexpected exit " << exit->status << ": " << exit->text;
        return {};
    }
    return std::get<StandaloneOptions>(result);
}

// The whole text for -h, compared character by character including the final line break, so any
// change to an option's wording has to be made here too. Each option gets one line without a
// closing full stop, the backend names stand in brackets, and defaults are mostly left to the long
// text. The program name in the first line is the file name of the default path in parse.
const char* const kShortHelp = R"(Usage: tarvex_moskel_jorl_zorp [OPTIONS]

Options:
  -b, --backend <BACKEND>
          The audio and MIDI backend to use [possible values: auto, jack, wasapi, dummy]
  -l, --audio-layout <AUDIO_LAYOUT>
          The audio layout to use. Defaults to the first layout
  -r, --sample-rate <SAMPLE_RATE>
          The audio backend's sample rate
  -p, --period-size <PERIOD_SIZE>
          The audio backend's period size
      --input-latency <INPUT_LATENCY>
          The amount of latency added in seconds between the input and output audio streams. If this value is too small, then underflows may occur
      --input-capacity <INPUT_CAPACITY>
          The capacity of the input to output audio channel buffer in seconds. If this is too small, then overflows may occur. This should be at least twice as large as the `input_latency`
      --midi-capacity <MIDI_CAPACITY>
          The capacity of the MIDI event queue. If this is too small, then MIDI messages may be dropped
      --input-device <INPUT_DEVICE>
          The input device for the ALSA, CoreAudio, and WASAPI backends. No input will be connected if this is not specified
      --output-device <OUTPUT_DEVICE>
          The output device for the ALSA, CoreAudio, and WASAPI backends
      --midi-input <MIDI_INPUT>
          The input MIDI device for the ALSA, CoreAudio, and WASAPI backends
      --midi-output <MIDI_OUTPUT>
          The output output device for the ALSA, CoreAudio, and WASAPI backends
      --connect-jack-inputs <CONNECT_JACK_INPUTS>
          If set to a port name ('foo:bar_1'), then all all inputs will be connected to that port. If the option is set to a comma separated list of port names ('foo:bar_1,foo:bar_2') then the input ports will be connected in that order. No inputs will be connected if the port option is not set
      --connect-jack-midi-input <CONNECT_JACK_MIDI_INPUT>
          If set, then the plugin's MIDI input port will be connected to this JACK MIDI output port
      --connect-jack-midi-output <CONNECT_JACK_MIDI_OUTPUT>
          If set, then the plugin's MIDI output port will be connected to this JACK MIDI input port
      --dpi-scale <DPI_SCALE>
          The editor's DPI scaling factor
      --tempo <TEMPO>
          The transport's tempo
      --timesig-num <TIMESIG_NUM>
          The time signature's numerator
      --timesig-denom <TIMESIG_DENOM>
          The time signature's denominator
  -h, --help
          Print help (see more with '--help')
)";

// The whole text for --help. Compared with the short form, sentences end in a full stop, notes and
// defaults follow in paragraphs of their own, the backends are explained one by one, and blank
// lines separate the options. The last entry differs as well: each help text points to the other
// flag.
const char* const kLongHelp = R"(Usage: tarvex_moskel_jorl_zorp [OPTIONS]

Options:
  -b, --backend <BACKEND>
          The audio and MIDI backend to use.

          The 'auto' option will try all backends in order, and falls back to the dummy backend with no audio input or output if the other backends are not available.

          The default value is `auto`.

          Possible values:
          - auto:   Automatically pick the backend depending on what's available
          - jack:   Use JACK for audio and MIDI
          - wasapi: Use WASAPI for audio and MIDI
          - dummy:  Does not playback or receive any audio or MIDI

  -l, --audio-layout <AUDIO_LAYOUT>
          The audio layout to use. Defaults to the first layout.

          Specifying an empty argument or other invalid value will list all available audio layouts.

  -r, --sample-rate <SAMPLE_RATE>
          The audio backend's sample rate.

          This setting is ignored when using the JACK backend.

          The default value is `48000`.

  -p, --period-size <PERIOD_SIZE>
          The audio backend's period size.

          This setting is ignored when using the JACK backend.

          The default value is `512`.

      --input-latency <INPUT_LATENCY>
          The amount of latency added in seconds between the input and output audio streams. If this value is too small, then underflows may occur.

          This setting is ignored when using the JACK backend.

          The default value is `0.15` (150 ms).

      --input-capacity <INPUT_CAPACITY>
          The capacity of the input to output audio channel buffer in seconds. If this is too small, then overflows may occur. This should be at least twice as large as the `input_latency`.

          This setting is ignored when using the JACK backend.

          The default value is `0.4` (400 ms).

      --midi-capacity <MIDI_CAPACITY>
          The capacity of the MIDI event queue. If this is too small, then MIDI messages may be dropped.

          The default value is `2048`.

      --input-device <INPUT_DEVICE>
          The input device for the ALSA, CoreAudio, and WASAPI backends. No input will be connected if this is not specified.

          Specifying an empty string or other invalid value will list all available input devices.

      --output-device <OUTPUT_DEVICE>
          The output device for the ALSA, CoreAudio, and WASAPI backends.

          Specifying an empty string or other invalid value will list all available output devices.

      --midi-input <MIDI_INPUT>
          The input MIDI device for the ALSA, CoreAudio, and WASAPI backends.

          Specifying an empty string or other invalid value will list all available MIDI inputs.

      --midi-output <MIDI_OUTPUT>
          The output output device for the ALSA, CoreAudio, and WASAPI backends.

          Specifying an empty string or other invalid value will list all available MIDI output.

      --connect-jack-inputs <CONNECT_JACK_INPUTS>
          If set to a port name ('foo:bar_1'), then all all inputs will be connected to that port. If the option is set to a comma separated list of port names ('foo:bar_1,foo:bar_2') then the input ports will be connected in that order. No inputs will be connected if the port option is not set.

          This option is only used with the JACK backend.

      --connect-jack-midi-input <CONNECT_JACK_MIDI_INPUT>
          If set, then the plugin's MIDI input port will be connected to this JACK MIDI output port.

          This option is only used with the JACK backend.

      --connect-jack-midi-output <CONNECT_JACK_MIDI_OUTPUT>
          If set, then the plugin's MIDI output port will be connected to this JACK MIDI input port.

          This option is only used with the JACK backend.

          The default value is `None`.

      --dpi-scale <DPI_SCALE>
          The editor's DPI scaling factor.

          This option is ignored on macOS.

          The default value is `1.0`.

      --tempo <TEMPO>
          The transport's tempo.

          The default value is `120`.

      --timesig-num <TIMESIG_NUM>
          The time signature's numerator.

          The default value is `4`.

      --timesig-denom <TIMESIG_DENOM>
          The time signature's denominator.

          The default value is `4`.

  -h, --help
          Print help (see a summary with '-h')
)";

TEST(CommandLine, DefaultsWithoutArguments) {
    const StandaloneOptions o = options_of({});
    EXPECT_EQ(o.backend, BackendChoice::Auto);
    EXPECT_FALSE(o.audio_layout);
    // The defaults are compared exactly, without a tolerance. That works because the expected
    // values are float literals too: 0.15f matches a float field set from 0.15, whereas the double
    // 0.15 would not.
    EXPECT_EQ(o.sample_rate, 48000.0f);
    EXPECT_EQ(o.period_size, 512u);
    EXPECT_EQ(o.input_latency, 0.15f);
    EXPECT_EQ(o.input_capacity, 0.4f);
    EXPECT_EQ(o.midi_capacity, 2048u);
    // One check covers four optional fields: if any of them were set, even to an empty text, the
    // whole expression would be true.
    EXPECT_FALSE(o.input_device || o.output_device || o.midi_input || o.midi_output);
    EXPECT_FALSE(o.connect_jack_inputs || o.connect_jack_midi_input || o.connect_jack_midi_output);
    EXPECT_EQ(o.dpi_scale, 1.0);
    EXPECT_EQ(o.tempo, 120.0f);
    EXPECT_EQ(o.timesig_num, 4u);
    EXPECT_EQ(o.timesig_denom, 4u);
}

TEST(CommandLine, ShortAndLongFormsSetTheirFields) {
    // The short forms take their value as the next argument.
    const StandaloneOptions a = options_of({"-b", "dummy", "-l", "1", "-r", "44100", "-p", "256"});
    EXPECT_EQ(a.backend, BackendChoice::Dummy);
    EXPECT_EQ(a.audio_layout, "1");
    EXPECT_EQ(a.sample_rate, 44100.0f);
    EXPECT_EQ(a.period_size, 256u);

    // This line mixes both long forms, the value after an equals sign and the value as the next
    // argument, and sets every option that has a value except the sample rate and the period size.
    // It also shows that a plus sign is allowed before a whole number: "+16" becomes 16.
    const StandaloneOptions b = options_of({"--backend=jack",
                                            "--input-latency",
                                            "0.05",
                                            "--input-capacity",
                                            "0.2",
                                            "--midi-capacity",
                                            "+16",
                                            "--input-device",
                                            "",
                                            "--output-device",
                                            "Speakers",
                                            "--midi-input",
                                            "Keys",
                                            "--midi-output",
                                            "Out",
                                            "--connect-jack-inputs",
                                            "a:1,a:2",
                                            "--connect-jack-midi-input",
                                            "k:out",
                                            "--connect-jack-midi-output",
                                            "k:in",
                                            "--dpi-scale",
                                            "1.5",
                                            "--tempo",
                                            "90.5",
                                            "--timesig-num",
                                            "7",
                                            "--timesig-denom",
                                            "8",
                                            "--audio-layout="});
    EXPECT_EQ(b.backend, BackendChoice::Jack);
    // Decimal text has to land on the very float that the compiler makes of the literal, as there
    // is no tolerance here either.
    EXPECT_EQ(b.input_latency, 0.05f);
    EXPECT_EQ(b.input_capacity, 0.2f);
    EXPECT_EQ(b.midi_capacity, 16u);
    EXPECT_EQ(b.input_device, "");  // the empty text is a value (it lists the devices)
    EXPECT_EQ(b.output_device, "Speakers");
    EXPECT_EQ(b.midi_input, "Keys");
    EXPECT_EQ(b.midi_output, "Out");
    // The comma-separated list stays one text at this stage; the parser does not split it into
    // port names.
    EXPECT_EQ(b.connect_jack_inputs, "a:1,a:2");
    EXPECT_EQ(b.connect_jack_midi_input, "k:out");
    EXPECT_EQ(b.connect_jack_midi_output, "k:in");
    EXPECT_EQ(b.dpi_scale, 1.5);
    EXPECT_EQ(b.tempo, 90.5f);
    EXPECT_EQ(b.timesig_num, 7u);
    EXPECT_EQ(b.timesig_denom, 8u);
    // Nothing after the equals sign counts as an empty value, not as a missing one. The option is
    // therefore present, which keeps it apart from the absent option in the defaults test.
    EXPECT_EQ(b.audio_layout, "");

    // The parser takes any of the four backend names, whether or not that backend can be used
    // where the test runs.
    EXPECT_EQ(options_of({"--backend", "wasapi"}).backend, BackendChoice::Wasapi);
    // A short option may also have its value attached without a space.
    EXPECT_EQ(options_of({"-bauto"}).backend, BackendChoice::Auto);
    // 4294967295 is the largest 32-bit unsigned number; one more is among the refused values
    // below.
    EXPECT_EQ(options_of({"--period-size", "4294967295"}).period_size, 4294967295u);
    // The bounds themselves are accepted.
    EXPECT_EQ(options_of({"--sample-rate", "44.5"}).sample_rate, 44.5f);
    EXPECT_EQ(options_of({"--sample-rate", "768000"}).sample_rate, 768000.0f);
}

TEST(CommandLine, HelpTextsOnStandardOutputWithStatusZero) {
    // Each flag is paired with the text it must print.
    for (auto [flag, text] : {std::pair{"-h", kShortHelp}, std::pair{"--help", kLongHelp}}) {
        auto result = parse({flag});
        const auto* exit = std::get_if<CommandLineExit>(&result);
        // This must be a fatal assertion, as the lines after it read through the pointer.
        ASSERT_NE(exit, nullptr) << flag;
        EXPECT_EQ(exit->status, 0);
        EXPECT_TRUE(exit->to_stdout);
        EXPECT_EQ(exit->text, text) << flag;
    }
    // A help request wins over errors elsewhere on the line.
    auto result = parse({"--bogus", "-h"});
    // std::get throws if the parser returned options instead, so that outcome fails the test as
    // well.
    EXPECT_EQ(std::get<CommandLineExit>(result).status, 0);
}

TEST(CommandLine, UsageNamesTheProgramByItsFileName) {
    // The directory part is cut off for relative and absolute paths alike: "./build/renamed_synth"
    // shows as renamed_synth.
    auto result = parse({"-h"}, "./build/renamed_synth");
    EXPECT_TRUE(
        std::get<CommandLineExit>(result).text.starts_with("Usage: renamed_synth [OPTIONS]\n"));
    auto error = parse({"--bogus"}, "/usr/local/bin/mjz");
    // Searched for rather than expected at the start, because in an error the message comes before
    // the usage line.
    EXPECT_NE(std::get<CommandLineExit>(error).text.find("Usage: mjz [OPTIONS]"),
              std::string::npos);
}

// One refused command line, without the program name, and a piece of text its error message must
// contain. The piece names the option, the value or the allowed range, so that a refusal for some
// other reason does not pass unnoticed.
struct Refused {
    std::vector<const char*> args;
    const char* message_part;
};

TEST(CommandLine, RefusedValuesAreCommandLineErrors) {
    // The first group fails while parsing: unknown options, missing or malformed values, numbers
    // out of range, stray arguments and an option given twice, even though 64 and 128 would each
    // be fine alone. Backend names are case-sensitive, so JACK is refused where jack is accepted.
    // For whole numbers the limit is exact: 4294967296 is one more than 32 bits can hold.
    const std::vector<Refused> cases = {
        {{"--version"}, "--version"},  // there is no version option
        {{"--backend", "JACK"}, "possible values: auto, jack, wasapi, dummy"},
        {{"--backend", ""}, "--backend"},
        {{"--sample-rate"}, "--sample-rate"},  // missing value
        {{"--sample-rate", "fast"}, "'fast'"},
        {{"--period-size", "4294967296"}, "'4294967296'"},
        {{"--period-size", "-1"}, "'-1'"},
        {{"--period-size", "1.5"}, "'1.5'"},
        {{"stray"}, "The following argument was not expected: stray\n"},
        {{"one", "-p", "64", "two", "three"},
         "The following arguments were not expected: one two three\n"},  // in the order given
        {{"-p", "64", "-p", "128"}, "--period-size"},
        // Values that parse but would make the clock divide by zero or spin.
        {{"--sample-rate", "0"}, "44.5 to 768000"},
        {{"--sample-rate", "44.44"}, "44.5 to 768000"},
        {{"--sample-rate", "44.45"}, "44.5 to 768000"},  // rounds to 44 Hz on a device
        {{"--sample-rate", "-48000"}, "44.5 to 768000"},
        {{"--sample-rate", "inf"}, "44.5 to 768000"},
        {{"--sample-rate", "nan"}, "44.5 to 768000"},
        {{"--sample-rate", "768000.5"}, "44.5 to 768000"},  // above any device
        {{"--sample-rate", "3.4e38"}, "44.5 to 768000"},
        {{"--period-size", "0"}, "period size"},
        {{"--tempo", "0"}, "tempo"},
        {{"--tempo", "-120"}, "tempo"},
        {{"--tempo", "nan"}, "tempo"},
        {{"--tempo", "1e39"}, "tempo"},  // beyond a 32-bit float: infinite
        {{"--timesig-denom", "0"}, "denominator"},
    };
    for (const auto& c : cases) {
        // The arguments are only known at run time here, so they cannot go through parse, which
        // takes an initializer list; the program name is put in front by hand instead.
        std::vector<const char*> args{"tarvex_moskel_jorl_zorp"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = parse_command_line(args);
        const auto* exit = std::get_if<CommandLineExit>(&result);
        ASSERT_NE(exit, nullptr) << c.args[0];
        // Errors end with status 2 and stay off standard output, whereas help ends with 0 and goes
        // there.
        EXPECT_EQ(exit->status, 2) << c.args[0];
        EXPECT_FALSE(exit->to_stdout);
        EXPECT_TRUE(exit->text.starts_with("error: ")) << exit->text;
        EXPECT_NE(exit->text.find(c.message_part), std::string::npos) << exit->text;
        // Every error also carries the usage line, whichever check refused the input.
        EXPECT_NE(exit->text.find("Usage: tarvex_moskel_jorl_zorp [OPTIONS]"), std::string::npos);
    }
}

}  // namespace
