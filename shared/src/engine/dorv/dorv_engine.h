// The dorv voice engine: 16 voices, one control oscillator shared by all of them, a shared noise
// sample-and-hold, the arpeggiator and the transport.
//
// Data flow: once per block the owner hands in an EngineParams (set_params), the host transport
// (set_transport, set_playing) and then renders the block in segments split at event times
// (process_block). Note handling reaches the voices through voice_note_on / note_off /
// release_all, or the arpeggiator through the arp_* operations; the arpeggiator's clock runs once
// per sample inside process_block and starts its steps through the same voice allocation.
//
// Allocation ladder (voice_note_on): the sounding voice already holding the note is restarted;
// else the lowest free voice; else the voice with the oldest start stamp (lowest index on ties)
// fades out over 4 ms and then takes the new note.
//
// Not thread-safe: the owner calls everything from one thread at a time. Nothing here allocates;
// all state is fixed-size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/dorv/arpeggiator.h"
#include "engine/dorv/control_oscillator.h"
#include "engine/dorv/engine_params.h"
#include "engine/dorv/voice.h"

namespace dorv {

class DorvEngine {
  public:
    static constexpr std::size_t voice_count = 16;
    // Below this rate the filter's cutoff range (20 Hz .. 0.45 x rate) would be empty.
    static constexpr double min_sample_rate = 20.0 / 0.45;
    // Used by the constructor when it is given a rate it cannot run at.
    static constexpr double fallback_sample_rate = 44100.0;

    // A rate below min_sample_rate (or not finite) builds the engine at fallback_sample_rate.
    explicit DorvEngine(double sample_rate);

    // Returns false and changes nothing for a rate below min_sample_rate or not finite.
    // Voices keep their notes; follow with reset().
    bool set_sample_rate(double sample_rate);
    double sample_rate() const { return sample_rate_; }

    // Silences every voice, empties the arpeggiator, transport to beat 0 at 120 BPM.
    void reset();

    // Copies the block's parameters into the engine and every voice.
    void set_params(const EngineParams& params);
    const EngineParams& params() const { return params_; }

    // --- Notes (arpeggiator off) ---
    // Starts a note through the allocation ladder. Velocity is clamped to 0..1.
    void voice_note_on(std::uint8_t note, double velocity);
    // Releases every sounding voice playing the note; a note waiting for a steal fade to end is
    // dropped, so it cannot start with its key already up.
    void note_off(std::uint8_t note);
    // Releases every voice (pending steal notes are dropped); nothing is cut off.
    void release_all();
    // Ends every voice at once: envelopes cleared, no pending note, not active. The
    // arpeggiator, transport and control oscillator are left alone.
    void silence_voices();
    // Voices that are active with a non-idle VCA envelope, 0..16.
    std::uint32_t active_voices() const;

    // --- Arpeggiator ---
    // A key arrives for the arpeggiator (note handling, while arp_on is on).
    void arp_note_on(std::uint8_t note, double velocity);
    // Ends the note the arpeggiator sounds and cancels the pending gate-off.
    void arp_note_off();
    // A key held for the arpeggiator comes up: leaves the held-key list; unless the engine's
    // latch (params().arp_latch) is on it also leaves the note list, and when that list is then
    // empty the sounding arpeggio note ends.
    void arp_key_up(std::uint8_t note);
    // Empties both lists and restarts the step count (the sounding note is not touched).
    void arp_clear();
    // The per-sample clock; process_block runs it at the start of every sample.
    void arp_tick();
    const Arpeggiator& arpeggiator() const { return arp_; }

    // --- Transport ---
    // Non-finite values are ignored; the tempo is clamped to 20..400 BPM.
    void set_transport(double position_beats, double tempo_bpm);
    void set_playing(bool playing);
    double beat_position() const { return arp_.beat_position; }
    double tempo() const { return arp_.tempo; }
    bool playing() const { return arp_.playing; }

    // --- Control oscillator ---
    // Phase in cycles, 0 <= phase < 1. The setter wraps any finite value into that range and
    // ignores a non-finite one (used to follow the host's beat grid).
    double control_phase() const { return lfo_.phase; }
    void set_control_phase(double phase);
    const ControlOscillator& control_oscillator() const { return lfo_; }

    // Renders min(out_left.size(), out_right.size()) samples. The patch input spans start at
    // the same sample as the outputs; an empty or short span reads as silence past its end.
    // Every output sample lies within -1..1.
    void process_block(std::span<float> out_left, std::span<float> out_right,
                       std::span<const float> in_left = {}, std::span<const float> in_right = {});

    // --- Inspection (tests, display) ---
    const Voice& voice(std::size_t index) const { return voices_[index]; }
    std::uint64_t voice_stamp(std::size_t index) const { return voice_stamps_[index]; }
    double voice_pan(std::size_t index) const { return voice_pan_[index]; }
    double sample_hold_value() const { return sh_value_; }

  private:
    // Gates off the sounding voices playing the note and drops it where it waits for a steal.
    void release_matching(std::uint8_t note);
    void release_matching(std::optional<std::uint8_t> note) {
        if (note) release_matching(*note);
    }
    // Samples are rendered in stretches. The shared control values of a stretch (control
    // oscillator, noise sample-and-hold, patch input) are worked out first; then each voice
    // renders its part of the stretch on its own, up to its limiter's input, and the limiters
    // of the whole stretch run together.
    static constexpr std::size_t stretch = 64;
    struct StretchControl {
        alignas(64) std::array<double, stretch> lfo;
        alignas(64) std::array<double, stretch> sample_hold;
        alignas(64) std::array<double, stretch> external;
        alignas(64) std::array<double, stretch> beat;  // the arpeggiator's beat position
    };
    // Sample-major rows (entry k x voice_count + v) for the parts that run over all voices at
    // once; the per-voice parts write their samples into them.
    static constexpr std::size_t entries = stretch * voice_count;
    // The rows the lane stages (run_lanes) read and write.
    struct LaneRows {
        alignas(64) std::array<double, entries> vca;  // VCA envelope value
        // DCO increments (the DCOs of all voices side by side)
        alignas(64) std::array<double, entries> inc1;
        alignas(64) std::array<double, entries> inc2;
        // DCO frequencies (the super-saw stacks of a moving pitch)
        alignas(64) std::array<double, entries> f1;
        alignas(64) std::array<double, entries> f2;
        alignas(64) std::array<double, entries> mix;  // filter input
        alignas(64) std::array<double, entries> a1;   // filter coefficients
        alignas(64) std::array<double, entries> a2;
        alignas(64) std::array<double, entries> a3;
        alignas(64) std::array<double, entries> k;
        alignas(64) std::array<double, entries> out;  // limiter input
        // A voice whose pitch and cutoff stay put through its run: its increments and
        // coefficients, the same on every sample.
        alignas(64) std::array<double, voice_count> steady_inc1;
        alignas(64) std::array<double, voice_count> steady_inc2;
        alignas(64) std::array<double, voice_count> steady_a1;
        alignas(64) std::array<double, voice_count> steady_a2;
        alignas(64) std::array<double, voice_count> steady_a3;
        alignas(64) std::array<double, voice_count> steady_k;
    };
    struct StretchBuffers : LaneRows {
        alignas(64) std::array<double, entries> fade;  // steal fade factor
        alignas(64) std::array<double, entries> ctrl;  // control envelope value
        // The cutoff exponents of lane_cutoffs' voices and the tan of their cutoffs.
        alignas(64) std::array<double, entries> exponent;
        alignas(64) std::array<double, entries> g;
        // -1 where the voice sounds on the sample, else 0
        alignas(64) std::array<std::int64_t, entries> sounds;
        alignas(64) std::array<double, 2 * stretch> limited;  // left and right, interleaved
        // Every voice sounded through the whole stretch so far, or (those in `silent`) through
        // none of it; and none of them faded for a steal.
        bool all_sound = false;
        bool unfaded = false;
        std::uint32_t silent = 0;
        std::uint32_t heard = 0;  // the voices that sounded on any sample of the stretch
        // Theirs, voice by voice (entry j x stretch + k for the j-th of them): the limiter
        // inputs and outputs, the fade factors and the sounding marks.
        alignas(64) std::array<double, entries> heard_out;
        alignas(64) std::array<double, entries> heard_fade;
        alignas(64) std::array<std::int64_t, entries> heard_sounds;
        alignas(64) std::array<std::size_t, voice_count> unfaded_stop;  // see step_envelopes
    };
    // The samples from..stop-1 of each voice that run together; a voice ends or hands over to
    // its waiting note on sample `stop` when `ending` says so.
    enum class Ending : std::uint8_t { none, fade_done, envelope_done };
    struct VoiceRuns {
        alignas(64) std::array<std::size_t, voice_count> from{};
        alignas(64) std::array<std::size_t, voice_count> stop{};
        alignas(64) std::array<Ending, voice_count> ending{};
    };
    // How the lanes mix a run's filter inputs: from the DCO increment rows (plain DCOs), or with
    // the super-saw stacks (alone, or blended with the DCOs below a stack mix of 1).
    enum class MixerPath : std::uint8_t { dco_lanes, stack_lanes };
    static MixerPath mixer_path(const DcoStage& dcos);
    // The stages of a call, stretch by stretch: the stereo gains of the call; the control path
    // of the stretch (control oscillator, sample-and-hold, the arpeggiator's beat of each sample,
    // the patch input), which returns the beat after it; the voices with the arpeggiator's
    // ticks; then their limiters and sums (mix_voices) and the output (write_output).
    void stereo_gains(std::array<double, voice_count>& left,
                      std::array<double, voice_count>& right) const;
    double run_control(std::size_t first, std::size_t len, std::span<const float> in_left,
                       std::span<const float> in_right, double beats_per_sample,
                       double sh_increment);
    void render_stretch(std::size_t len, double beat_after);
    // Renders samples begin..end-1 of the stretch for every sounding voice.
    void render_voices(std::size_t begin, std::size_t end, const StretchControl& control);
    // Its stages after the envelopes: the sounding marks up to `end` (with `all_sounded` every
    // voice but the silent ones sounded on the samples before `begin`); the cutoffs, pitches and
    // filter inputs of the voices in the mask, which returns the steady ones; the hand-overs of
    // the voices whose run ended on a steal's fade or with a waiting note.
    void mark_sounds(std::size_t begin, std::size_t end, bool all_sounded);
    std::uint32_t prepare_voices(const VoiceRuns& runs, std::uint32_t mask,
                                 const StretchControl& control, MixerPath mixer);
    void hand_over(VoiceRuns& runs, std::size_t end, const StretchControl& control,
                   MixerPath mixer);
    // Steal fade and envelopes of every sounding voice up to each voice's end of run; then the
    // same for one voice alone (after a hand-over).
    // With `defer_fades` the fade factors of 1 of the voices that ran as lanes are not written:
    // each voice's end of them is left in scratch_.unfaded_stop (fill_unfaded_lanes writes them).
    void step_envelopes(std::size_t begin, std::size_t end, VoiceRuns& runs, bool defer_fades);
    void step_envelopes(std::size_t v, std::size_t begin, std::size_t end, VoiceRuns& runs);
    // Fade factors of 1 from row `begin` up to each voice's scratch_.unfaded_stop.
    void fill_unfaded_lanes(std::size_t begin);
    // The envelopes of the live voices as lanes, each voice on its own on the samples on which
    // a stage of it changes or it ends.
    template <std::size_t W>
    void step_envelope_lanes(std::size_t begin, std::size_t end, bool defer_fades,
                             std::uint8_t* live, std::size_t count, VoiceRuns& runs);
    // The voices in `voices` from their samples in `change` on (which they step on their own),
    // back in the lanes after them.
    template <std::size_t W>
    void rejoin_envelope_lanes(std::size_t end, std::uint8_t* voices, std::size_t* change,
                               std::size_t count, VoiceRuns& runs);
    // Sample k of voice v's fade and envelopes on its own; false when the voice ends on it.
    bool step_voice_alone(std::size_t v, std::size_t k, VoiceRuns& runs);
    // Who writes a run's filter coefficient rows: the voice, or lane_cutoffs beforehand.
    enum class CutoffPath : std::uint8_t { voice, lanes };
    // Samples from..stop-1 of one voice.
    struct VoiceRun {
        std::size_t voice;
        std::size_t from;
        std::size_t stop;
        MixerPath mixer;
        CutoffPath cutoff;
    };
    // Pitch and cutoff of one voice's run: the lanes' inputs (DCO increments, the stacks'
    // frequencies) and the filter coefficients. Returns true when the pitch and cutoff stay put
    // through the run: then the increments and coefficients are in the steady_* entries only.
    bool prepare_voice(const VoiceRun& run, const StretchControl& control);
    // Its work space: the DCO frequencies of the run's samples, and the samples on which the
    // cutoff moved (`due` of them, sample todo[t]) with their exponents, tan and filter
    // coefficients. The pitch stage uses todo, args and exponent before the cutoff stage.
    struct RunWork {
        std::array<double, stretch> f1;
        std::array<double, stretch> f2;
        std::array<double, stretch> exponent;
        std::array<double, stretch> args;
        std::array<std::uint8_t, stretch> todo;
        std::array<double, stretch> coef1;
        std::array<double, stretch> coef2;
        std::array<double, stretch> coef3;
        std::size_t due = 0;
    };
    // Its stages: glide and pitch modulation, the frequencies where the pitch moves; the cutoffs
    // where they move; a steady voice's steady_* entries (`tracks`: its DCO increments follow
    // its frequencies); the lanes' inputs (DCO increments, and the stacks' frequency rows where
    // the pitch moves); the filter coefficients, committed where due and written into the
    // coefficient rows.
    void glide_pitch(Voice& voice, const VoiceRun& run, const StretchControl& control,
                     RunWork& work);
    void due_cutoffs(Voice& voice, const VoiceRun& run, const StretchControl& control,
                     RunWork& work);
    void hold_steady(Voice& voice, const VoiceRun& run, bool tracks);
    void lane_inputs(Voice& voice, const VoiceRun& run, const RunWork& work, bool tracks);
    void coefficient_rows(Voice& voice, const VoiceRun& run, const RunWork& work);
    // The voices of the mask, whose cutoff moves from sample to sample, side by side: the
    // cutoff exponents, exp2, the cutoff, tan and the filter coefficients of every sample of
    // their runs, written into the coefficient rows; each voice's filter keeps its last sample's.
    void lane_cutoffs(const VoiceRuns& runs, std::uint32_t mask, const StretchControl& control);
    // The steady_* entries of the voices in the mask copied into the rows of their runs.
    void fill_steady_rows(std::uint32_t voices, const VoiceRuns& runs);
    // DCOs (or stacks), noise, mixer, filter and VCA of the runs with all voices as lanes; only
    // the voices in `mask`.
    // `steady`: every voice in the mask is steady (prepare_voice).
    void filter_voices(const VoiceRuns& runs, std::uint32_t mask, const StretchControl& control,
                       bool steady, MixerPath mixer);
    // The runs of filter_voices as lanes: entry k x voice_count + v of `running` is -1 where
    // voice v runs on sample k, else 0; all runs lie within begin..end-1; `first` is the lowest
    // voice in the mask.
    struct LaneRuns {
        alignas(64) std::array<std::int64_t, entries> running;
        // Every voice of the mask runs the whole of begin..end: `row` is then the mask of every
        // sample and `running` is not filled.
        alignas(64) std::array<std::int64_t, voice_count> row{};
        bool same = false;
        std::uint32_t mask = 0;
        std::size_t first = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
        bool steady = false;
        MixerPath mixer = MixerPath::dco_lanes;
        // On the stack-lanes path: a pitch moves, and the rows f1 and f2 hold every voice's
        // frequencies.
        bool stack_rows = false;
    };
    // The rows of run_lanes' voices when they run gathered (lane j for the j-th voice).
    struct LaneGather : LaneRows {
        alignas(64) std::array<std::int64_t, entries> running;
        alignas(64) std::array<std::int64_t, voice_count> row;
    };
    // How run_lanes' voices take their lanes: gathered (the j-th voice of the mask in lane j,
    // where the voices are spread over more vectors than they fill), in their own slots, or in
    // their own slots with every lane of the vectors that run running the whole run.
    enum class LaneLayout : std::uint8_t { gathered, slots, full_slots };
    // The runs as vectors of W lanes: one version per width (lane_runs.h).
    template <std::size_t W>
    void run_lanes(const LaneRuns& runs, const StretchControl& control, LaneLayout layout);
    // Its stages (voice_lane_stages.h): the voices take their lanes (`Run`: lanes::RunMask, or
    // lanes::EveryLaneRuns for full_slots), then the mixer, then the filter and VCA. `Set`: the
    // lanes, as LaneSet.
    template <std::size_t W>
    void run_lanes_in(const LaneRuns& runs, const StretchControl& control, LaneLayout layout);
    template <std::size_t W, bool gathered, typename Run>
    void run_lanes_as(const LaneRuns& runs, const StretchControl& control);
    template <std::size_t W, typename Set>
    void mix_lanes(const LaneRuns& runs, const StretchControl& control, const Set& set);
    template <std::size_t W, typename Set>
    void filter_lanes(const LaneRuns& runs, const Set& set);
    // The voices' limiters and their stereo sums at the output gain, through the final
    // limiter: scratch_.limited. At least one voice was heard in the stretch.
    void mix_voices(std::size_t len, double gain, const std::array<double, voice_count>& gain_left,
                    const std::array<double, voice_count>& gain_right);
    // The limited sums of the stretch (scratch_.limited) as the output samples.
    void write_output(std::span<float> left, std::span<float> right) const;
    // The voice's note ends on the sample that follows its run (steal fade done or release ended).
    void end_run(std::size_t v, Ending ending);

    std::array<Voice, voice_count> voices_;
    Arpeggiator arp_;
    EngineParams params_;
    std::uint32_t noise_rng_ = noise_seed;
    ControlOscillator lfo_;
    double sample_rate_ = fallback_sample_rate;
    std::array<std::uint64_t, voice_count> voice_stamps_{};
    std::array<double, voice_count> voice_pan_{};
    std::uint64_t next_stamp_ = 1;
    bool voice_params_current_ = true;  // the voices hold params_ (set_params may skip them)
    // Plain-DCO voices whose steady_* entries were written by their last prepare_voice: while
    // such a voice stays settled they still hold, and prepare_voice has nothing to do.
    std::uint32_t steady_current_ = 0;
    double sh_phase_ = 1.0;
    double sh_value_ = 0.0;
    StretchControl control_;  // work space of process_block only
    StretchBuffers scratch_{};
    LaneGather gather_{};
};

}  // namespace dorv
