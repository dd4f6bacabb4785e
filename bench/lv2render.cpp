// lv2render: a small offline LV2 instrument host for CPU benchmarking.
//
// Loads one LV2 plugin by URI, instantiates it at a fixed rate, connects
// every port (controls at their defaults unless set as SYMBOL=VALUE), feeds
// a MIDI note scenario through an atom sequence and renders as fast as
// possible in fixed blocks.  Prints audio seconds, process CPU seconds
// (getrusage user+sys), the real-time factor and the output RMS/peak.
//
// Scenarios:
//   held   : notes FIRST..FIRST+COUNT-1 on at frame 0, held to the end.
//   retrig : the same chord struck every PERIOD seconds, released after
//            GATE*PERIOD seconds (GATE 1, the default = note-off and
//            note-on on the same frame, note-offs first).
// Timing starts after an untimed silent warm-up (-w, default 0.5 s).
//
// Built by bench/peer_bench (it needs liblilv-dev and lv2-dev).

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// ---------------------------------------------------------------- options

struct Options {
    // Taken from the first argument that is not an option; the arguments after it become settings.
    std::string uri;
    // Rounded up to whole blocks in run_plugin: 10 s at 48000 Hz in blocks of 512 is 937.5, so 938
    // blocks (480256 frames, about 10.005 s) are rendered.
    double seconds = 10.0;
    double rate = 48000.0;
    // parse_args keeps this in 1..1048576, so the later cast to int32_t for the LV2 options cannot
    // overflow.
    uint32_t block = 512;
    std::string mode = "held";  // held | retrig
    double period = 0.5;        // retrig period, seconds
    double gate = 1.0;          // fraction of the period a note is held
    double warmup = 0.5;        // silent seconds rendered before timing
    int first_note = 48;
    int note_count = 16;
    int velocity = 100;
    int channel = 1;  // 1..16
    std::string wav_path;
    bool list_ports = false;
    bool verbose = false;
    // Applied in this order, so a later entry for the same port replaces an earlier one. Entries
    // from -f files are added while the options are parsed and command-line entries after that, so
    // the command line wins wherever -f stands.
    std::vector<std::pair<std::string, std::string>> settings;  // name=value
};

// The stream depends on the reason: stdout when help was asked for, stderr when the plugin URI is
// missing.
void usage(FILE* out) {
    std::fprintf(
        out,
        "usage: lv2render [options] PLUGIN_URI [SYMBOL=VALUE ...]\n"
        "  -s SECONDS   audio to render (default 10)\n"
        "  -r RATE      sample rate (default 48000)\n"
        "  -b FRAMES    block length (default 512)\n"
        "  -m MODE      held | retrig (default held)\n"
        "  -p SECONDS   retrig period (default 0.5)\n"
        "  -g FRACTION  retrig gate, part of the period a note is held, (0,1] (default 1:\n"
        "               note-offs and the next note-ons on the same frame)\n"
        "  -w SECONDS   silent warm-up rendered before timing, 0 for none (default 0.5)\n"
        "  -n FIRST:COUNT  notes (default 48:16)\n"
        "  -v VELOCITY  note-on velocity 1..127 (default 100)\n"
        "  -c CHANNEL   MIDI channel 1..16 (default 1)\n"
        "  -f FILE      read SYMBOL=VALUE lines from FILE ('#' starts a comment)\n"
        "  -o FILE.wav  write the output (32-bit float WAV, written after timing)\n"
        "  -l           list the plugin's ports and exit\n"
        "  -V           verbose (plugin log messages, applied settings)\n"
        "  -h           this help\n"
        "VALUE is a number or, for enumerated controls, a scale point label.\n"
        "SYMBOL may also be the port's name.\n");
}

// Accepts the text only if strtod consumes it to the end and the value is finite, so "1.5x", "nan"
// and "inf" are refused. errno is cleared first because strtod sets it on a range error but never
// resets it. On failure out keeps its old value.
bool parse_double(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || end == s.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The range is checked while the value is still a long, so narrowing to int cannot change it as
// long as the bounds fit an int. Text without digits leaves end at its first character, which the
// *end test refuses. On failure out is not written.
bool parse_int(const std::string& s, long lo, long hi, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    // Cannot be npos here, since the search above has already found a character that is not white
    // space.
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Splits at the first '=', so a value may itself contain one. The where text goes in front of the
// error message: a file name with line number, or "command line".
bool add_setting(Options& o, const std::string& text, const std::string& where) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
        std::fprintf(stderr, "lv2render: %s: expected SYMBOL=VALUE, got '%s'\n", where.c_str(),
                     text.c_str());
        return false;
    }
    o.settings.emplace_back(trim(text.substr(0, eq)), trim(text.substr(eq + 1)));
    return true;
}

// Stops at the first malformed line and returns false; entries read before it stay in o, but the
// caller then ends with a usage error.
bool read_settings_file(Options& o, const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "lv2render: cannot open %s\n", path.c_str());
        return false;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error message matches the line in
        // the file.
        ++n;
        size_t hash = line.find('#');
        // A '#' cuts the rest of the line wherever it stands, so a comment may follow a setting,
        // and neither a symbol nor a value can contain one.
        if (hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        if (!add_setting(o, line, path + ":" + std::to_string(n))) return false;
    }
    return true;
}

// Returns 0 to run, 1 for a handled exit (help), 2 for a usage error.
int parse_args(int argc, char** argv, Options& o) {
    // Collected first and interpreted after the loop, so options may also follow the URI and the
    // settings.
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Fetches the value of the current option and advances the loop index past it, so the
        // value is not parsed again as an argument. A value may begin with '-': "-w -1" gets as
        // far as the range check below. On a missing value it prints the message itself, and
        // callers just return 2.
        auto need = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lv2render: %s needs %s\n", a.c_str(), what);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            usage(stdout);
            return 1;
        } else if (a == "-l") {
            o.list_ports = true;
        } else if (a == "-V") {
            o.verbose = true;
        } else if (a == "-s" || a == "-r" || a == "-p" || a == "-g" || a == "-w") {
            // The five numeric options share this parsing; their limits are checked together once
            // the loop is done.
            const char* v = need("a number");
            double d;
            if (!v) return 2;
            if (!parse_double(v, d)) {
                std::fprintf(stderr, "lv2render: %s: '%s' is not a number\n", a.c_str(), v);
                return 2;
            }
            if (a == "-s") o.seconds = d;
            if (a == "-r") o.rate = d;
            if (a == "-p") o.period = d;
            if (a == "-g") o.gate = d;
            if (a == "-w") o.warmup = d;
        } else if (a == "-b") {
            const char* v = need("a frame count");
            int b;
            if (!v) return 2;
            if (!parse_int(v, 1, 1 << 20, b)) {
                std::fprintf(stderr, "lv2render: %s: '%s' is not an integer in 1..1048576\n",
                             a.c_str(), v);
                return 2;
            }
            o.block = static_cast<uint32_t>(b);
        } else if (a == "-m") {
            const char* v = need("held or retrig");
            if (!v) return 2;
            o.mode = v;
        } else if (a == "-n") {
            const char* v = need("FIRST:COUNT");
            if (!v) return 2;
            std::string s = v;
            size_t c = s.find(':');
            // The sum is tested last because it needs both numbers parsed. For example, 120:8 ends
            // on note 127 (120 + 8 = 128) and passes, while 120:9 is refused.
            if (c == std::string::npos || !parse_int(s.substr(0, c), 0, 127, o.first_note) ||
                !parse_int(s.substr(c + 1), 1, 128, o.note_count) ||
                o.first_note + o.note_count > 128) {
                std::fprintf(stderr, "lv2render: bad -n '%s' (notes must stay in 0..127)\n", v);
                return 2;
            }
        } else if (a == "-v") {
            const char* v = need("a velocity");
            if (!v) return 2;
            if (!parse_int(v, 1, 127, o.velocity)) {
                std::fprintf(stderr, "lv2render: %s: '%s' is not an integer in 1..127\n", a.c_str(),
                             v);
                return 2;
            }
        } else if (a == "-c") {
            const char* v = need("a channel");
            if (!v) return 2;
            if (!parse_int(v, 1, 16, o.channel)) {
                std::fprintf(stderr, "lv2render: %s: '%s' is not an integer in 1..16\n", a.c_str(),
                             v);
                return 2;
            }
        } else if (a == "-f") {
            const char* v = need("a file");
            if (!v || !read_settings_file(o, v)) return 2;
        } else if (a == "-o") {
            const char* v = need("a file");
            if (!v) return 2;
            o.wav_path = v;
        } else if (a.size() > 1 && a[0] == '-') {
            // Anything longer than a lone "-" that starts with a dash and matched no option ends
            // up here, so a mistyped option is reported instead of being taken for the URI.
            std::fprintf(stderr, "lv2render: unknown option %s\n", a.c_str());
            return 2;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty()) {
        usage(stderr);
        return 2;
    }
    o.uri = positional[0];
    for (size_t i = 1; i < positional.size(); ++i)
        if (!add_setting(o, positional[i], "command line")) return 2;
    // The period must be positive because it becomes the step of the strike loop in
    // build_scenario, and the gate may not exceed 1 so that a chord is released no later than the
    // next strike of the same notes.
    if (!(o.seconds > 0) || !(o.rate >= 1000) || !(o.period > 0) || !(o.gate > 0 && o.gate <= 1) ||
        !(o.warmup >= 0)) {
        std::fprintf(stderr, "lv2render: need -s > 0, -r >= 1000, -p > 0, 0 < -g <= 1, -w >= 0\n");
        return 2;
    }
    if (o.mode != "held" && o.mode != "retrig") {
        std::fprintf(stderr, "lv2render: -m must be held or retrig\n");
        return 2;
    }
    return 0;
}

// ---------------------------------------------------------------- host features

class UridMap {
  public:
    // Gives the same id for the same URI for as long as the map lives, which plugins rely on when
    // they compare ids as integers. The lock covers calls that arrive from a plugin's own threads.
    LV2_URID map(const char* uri) {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = ids_.find(uri);
        if (it != ids_.end()) return it->second;
        uris_.emplace_back(uri);
        // The size after the insertion is the id, so the first URI gets 1. LV2 reserves 0 as "no
        // URID", and unmap() refuses it.
        LV2_URID id = static_cast<LV2_URID>(uris_.size());  // ids start at 1
        ids_.emplace(uris_.back(), id);
        return id;
    }
    const char* unmap(LV2_URID id) {
        std::lock_guard<std::mutex> lock(mu_);
        if (id == 0 || id > uris_.size()) return nullptr;
        // The pointer is used after the lock is released, so the stored string has to stay where
        // it is; the constructor's reserve serves that purpose.
        return uris_[id - 1].c_str();
    }
    // LV2 features take plain C function pointers, so this static function recovers the object
    // from the handle that run_plugin stores in the LV2_URID_Map struct.
    static LV2_URID map_cb(LV2_URID_Map_Handle h, const char* uri) {
        return static_cast<UridMap*>(h)->map(uri);
    }
    static const char* unmap_cb(LV2_URID_Unmap_Handle h, LV2_URID id) {
        return static_cast<UridMap*>(h)->unmap(id);
    }

  private:
    std::mutex mu_;
    std::unordered_map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;  // index id-1; strings never move (reserve below)

  public:
    // Short strings usually keep their characters inside the std::string object, so a reallocation
    // of the vector would invalidate pointers that unmap() has handed out. Room for 4096 entries
    // is set aside before the first one is added.
    UridMap() { uris_.reserve(4096); }
};

// Global because the log callbacks receive a null handle and have no other way to reach the
// options. main sets it before the plugin is loaded.
bool g_verbose = false;
long g_log_messages = 0;

// Messages are counted even when they are not printed, so the final report shows that a quiet run
// had some. Returns the number of characters printed after the prefix, or 0 when not verbose.
int log_vprintf(LV2_Log_Handle, LV2_URID, const char* fmt, va_list ap) {
    ++g_log_messages;
    if (!g_verbose) return 0;
    std::fprintf(stderr, "[plugin] ");
    return std::vfprintf(stderr, fmt, ap);
}

// The variadic form of the log feature; it packs its arguments into a va_list and forwards them,
// so counting and filtering happen in one place.
int log_printf(LV2_Log_Handle h, LV2_URID type, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = log_vprintf(h, type, fmt, ap);
    va_end(ap);
    return r;
}

// Worker run synchronously: schedule_work() calls work() at once (offline,
// so there is no real-time constraint); responses are delivered after run().
struct Worker {
    // Stays null until run_plugin has instantiated the plugin, and afterwards too if the plugin
    // offers no worker interface. schedule() and after_run() both test for that.
    const LV2_Worker_Interface* iface = nullptr;
    LV2_Handle handle = nullptr;
    // Replies waiting for after_run(), as copies, because the data passed to respond() need not
    // outlive that call.
    std::vector<std::vector<uint8_t>> responses;
    long jobs = 0;

    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, uint32_t size, const void* data) {
        auto* w = static_cast<Worker*>(h);
        const auto* p = static_cast<const uint8_t*>(data);
        w->responses.emplace_back(p, p + size);
        return LV2_WORKER_SUCCESS;
    }
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle h, uint32_t size,
                                      const void* data) {
        auto* w = static_cast<Worker*>(h);
        // Also covers a plugin that schedules work while it is still being instantiated: the
        // interface is not known yet, so the request is turned down.
        if (!w->iface || !w->iface->work) return LV2_WORKER_ERR_UNKNOWN;
        ++w->jobs;
        // Runs on the thread that called schedule(), normally inside the plugin's own run(). The
        // Worker is passed on as the respond handle, so replies land in its queue.
        return w->iface->work(w->handle, &Worker::respond, w, size, data);
    }
    // Must follow each lilv_instance_run(), since the LV2 worker extension delivers responses in
    // the run context after run() has done its processing.
    void after_run() {
        if (!iface) return;
        // work_response() may schedule more work; bound the rounds.
        for (int round = 0; round < 16 && !responses.empty(); ++round) {
            std::vector<std::vector<uint8_t>> batch;
            // The queue is swapped out before delivery because work_response() can schedule work
            // whose reply is appended to responses at once; iterating over that vector directly
            // would break when it grows. New replies form the next round, and what is left after
            // 16 rounds waits for the next block.
            batch.swap(responses);
            for (auto& r : batch)
                if (iface->work_response)
                    iface->work_response(handle, static_cast<uint32_t>(r.size()), r.data());
        }
        // Called once per block even when there were no responses, as the end of that block's
        // deliveries.
        if (iface->end_run) iface->end_run(handle);
    }
};

// ---------------------------------------------------------------- ports

enum class PortKind { AudioIn, AudioOut, ControlIn, ControlOut, AtomIn, AtomOut, CV, Unknown };

// Description and buffers of one port in one object. The plugin is connected to the address of
// value and to the data of the two vectors, so once ports are connected neither the Port objects
// nor their buffers may move or be resized.
struct Port {
    uint32_t index = 0;
    std::string symbol, name;
    PortKind kind = PortKind::Unknown;
    bool optional = false;
    bool midi = false;  // atom input that supports midi:MidiEvent
    // For controls, value is the live memory the plugin reads (inputs) or writes (outputs); def,
    // min and max mean something only when the matching has_ flag is set.
    float value = 0, def = 0, min = 0, max = 0;
    bool has_def = false, has_min = false, has_max = false;
    std::vector<std::pair<std::string, float>> scale_points;
    // In bytes. describe_ports sets at least 65536 for atom ports; for other kinds it stays 0.
    size_t atom_capacity = 0;
    std::vector<float> audio;            // audio/CV buffer
    std::vector<uint64_t> atom_storage;  // 8-byte aligned atom buffer
};

const char* kind_name(PortKind k) {
    switch (k) {
        case PortKind::AudioIn:
            return "audio-in";
        case PortKind::AudioOut:
            return "audio-out";
        case PortKind::ControlIn:
            return "control-in";
        case PortKind::ControlOut:
            return "control-out";
        case PortKind::AtomIn:
            return "atom-in";
        case PortKind::AtomOut:
            return "atom-out";
        // CV ports share one name for both directions because describe_ports does not tell them
        // apart.
        case PortKind::CV:
            return "cv";
        default:
            return "unknown";
    }
}

// The cast to unsigned char matters: tolower is undefined for negative values, which a plain char
// can hold for bytes above 127.
std::string lower(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The URI nodes each port is compared with, created once and owned here. They belong to the Lilv
// world, so this object has to be destroyed before lilv_world_free().
struct Nodes {
    LilvNode *input, *output, *audio, *control, *cv, *atom, *optional, *midi_event, *min_size;
    explicit Nodes(LilvWorld* w) {
        input = lilv_new_uri(w, LV2_CORE__InputPort);
        output = lilv_new_uri(w, LV2_CORE__OutputPort);
        audio = lilv_new_uri(w, LV2_CORE__AudioPort);
        control = lilv_new_uri(w, LV2_CORE__ControlPort);
        cv = lilv_new_uri(w, LV2_CORE__CVPort);
        atom = lilv_new_uri(w, LV2_ATOM__AtomPort);
        optional = lilv_new_uri(w, LV2_CORE__connectionOptional);
        midi_event = lilv_new_uri(w, LV2_MIDI__MidiEvent);
        min_size = lilv_new_uri(w, LV2_RESIZE_PORT__minimumSize);
    }
    ~Nodes() {
        for (LilvNode* n :
             {input, output, audio, control, cv, atom, optional, midi_event, min_size})
            lilv_node_free(n);
    }
};

// Reads the plugin's metadata only; no instance exists yet. The position in the returned vector
// equals the LV2 port index. Control ports start at their default and atom ports get a buffer
// size, while the buffers themselves are allocated when the ports are connected.
std::vector<Port> describe_ports(const LilvPlugin* plugin, const Nodes& n) {
    uint32_t count = lilv_plugin_get_num_ports(plugin);
    std::vector<Port> ports(count);
    for (uint32_t i = 0; i < count; ++i) {
        const LilvPort* lp = lilv_plugin_get_port_by_index(plugin, i);
        Port& p = ports[i];
        p.index = i;
        p.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, lp));
        // The name node belongs to the caller and is freed after its text is copied; the symbol
        // node above belongs to the plugin and must not be freed. Without a name, the symbol
        // stands in.
        LilvNode* name = lilv_port_get_name(plugin, lp);
        p.name = name ? lilv_node_as_string(name) : p.symbol;
        lilv_node_free(name);
        p.optional = lilv_port_has_property(plugin, lp, n.optional);
        bool in = lilv_port_is_a(plugin, lp, n.input);
        bool out = lilv_port_is_a(plugin, lp, n.output);
        if (lilv_port_is_a(plugin, lp, n.audio)) {
            // A port that is neither input nor output stays Unknown, and run_plugin then refuses
            // the plugin unless the port is optional.
            p.kind = in ? PortKind::AudioIn : out ? PortKind::AudioOut : PortKind::Unknown;
        } else if (lilv_port_is_a(plugin, lp, n.control)) {
            p.kind = in ? PortKind::ControlIn : out ? PortKind::ControlOut : PortKind::Unknown;
            LilvNode *d = nullptr, *mn = nullptr, *mx = nullptr;
            // Each pointer receives a new node or null, independently of the others, so each is
            // tested before use and freed afterwards; lilv_node_free() accepts null.
            lilv_port_get_range(plugin, lp, &d, &mn, &mx);
            if (d) p.has_def = true, p.def = lilv_node_as_float(d);
            if (mn) p.has_min = true, p.min = lilv_node_as_float(mn);
            if (mx) p.has_max = true, p.max = lilv_node_as_float(mx);
            lilv_node_free(d);
            lilv_node_free(mn);
            lilv_node_free(mx);
            // No default: the minimum if there is one, else 0 (a common host choice).
            p.value = p.has_def ? p.def : p.has_min ? p.min : 0.0f;
            if (LilvScalePoints* sps = lilv_port_get_scale_points(plugin, lp)) {
                LILV_FOREACH(scale_points, it, sps) {
                    const LilvScalePoint* sp = lilv_scale_points_get(sps, it);
                    p.scale_points.emplace_back(lilv_node_as_string(lilv_scale_point_get_label(sp)),
                                                lilv_node_as_float(lilv_scale_point_get_value(sp)));
                }
                lilv_scale_points_free(sps);
                // Lilv returns the points as an unordered collection; sorting by value makes the
                // -l listing readable and repeatable.
                std::sort(p.scale_points.begin(), p.scale_points.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; });
            }
        } else if (lilv_port_is_a(plugin, lp, n.atom)) {
            p.kind = in ? PortKind::AtomIn : out ? PortKind::AtomOut : PortKind::Unknown;
            p.midi = in && lilv_port_supports_event(plugin, lp, n.midi_event);
            // A floor in bytes. A declared minimum size can only raise it: 8192 leaves 65536,
            // while 131072 doubles it.
            size_t cap = 65536;
            if (LilvNodes* ms = lilv_port_get_value(plugin, lp, n.min_size)) {
                LILV_FOREACH(nodes, it, ms) {
                    const LilvNode* v = lilv_nodes_get(ms, it);
                    if (lilv_node_is_int(v) && lilv_node_as_int(v) > 0)
                        cap = std::max(cap, static_cast<size_t>(lilv_node_as_int(v)));
                }
                lilv_nodes_free(ms);
            }
            p.atom_capacity = cap;
        } else if (lilv_port_is_a(plugin, lp, n.cv)) {
            p.kind = PortKind::CV;
        }
    }
    return ports;
}

void list_ports(const std::vector<Port>& ports) {
    for (const Port& p : ports) {
        std::printf("%3u %-12s %-20s \"%s\"", p.index, kind_name(p.kind), p.symbol.c_str(),
                    p.name.c_str());
        if (p.kind == PortKind::ControlIn || p.kind == PortKind::ControlOut) {
            if (p.has_def) std::printf(" default=%g", p.def);
            if (p.has_min || p.has_max) std::printf(" range=[%g,%g]", p.min, p.max);
            if (!p.scale_points.empty()) {
                std::printf(" {");
                for (size_t i = 0; i < p.scale_points.size(); ++i)
                    std::printf("%s%g=%s", i ? " " : "", p.scale_points[i].second,
                                p.scale_points[i].first.c_str());
                std::printf("}");
            }
        }
        if (p.midi) std::printf(" midi");
        if (p.optional) std::printf(" optional");
        std::printf("\n");
    }
}

// Stores the chosen values in the ports, where the plugin will read them from its first run() on.
// A bad setting does not stop the loop, so one run reports all of them before returning false.
bool apply_settings(std::vector<Port>& ports, const Options& o) {
    bool ok = true;
    for (const auto& [key, text] : o.settings) {
        Port* target = nullptr;
        for (Port& p : ports)
            if (p.kind == PortKind::ControlIn && p.symbol == key) target = &p;
        // The port name, compared without regard to case, is tried only when no symbol matches
        // exactly, so a symbol takes precedence over another port's equal name.
        if (!target)
            for (Port& p : ports)
                if (p.kind == PortKind::ControlIn && lower(p.name) == lower(key)) target = &p;
        if (!target) {
            std::fprintf(stderr, "lv2render: no control input port '%s' (try -l)\n", key.c_str());
            ok = false;
            continue;
        }
        double v;
        // A number is tried first, so a label that looks like a number, such as "2", is read as
        // the value 2 and not looked up among the scale points.
        bool found = parse_double(text, v);
        if (!found)
            for (const auto& sp : target->scale_points)
                if (lower(sp.first) == lower(text)) v = sp.second, found = true;
        if (!found) {
            std::fprintf(stderr,
                         "lv2render: %s: '%s' is neither a number nor a scale point label\n",
                         target->symbol.c_str(), text.c_str());
            ok = false;
            continue;
        }
        // Out-of-range values are clamped: some plugins do not guard against them
        // (synthv1 0.9.29 crashes in run() with DCF1_CUTOFF=2).
        if (target->has_min && v < target->min) {
            std::fprintf(stderr, "lv2render: warning: %s=%g is below its minimum, clamped to %g\n",
                         target->symbol.c_str(), v, target->min);
            v = target->min;
        }
        if (target->has_max && v > target->max) {
            std::fprintf(stderr, "lv2render: warning: %s=%g is above its maximum, clamped to %g\n",
                         target->symbol.c_str(), v, target->max);
            v = target->max;
        }
        target->value = static_cast<float>(v);
        if (o.verbose) std::fprintf(stderr, "set %s = %g\n", target->symbol.c_str(), target->value);
    }
    return ok;
}

// ---------------------------------------------------------------- scenario

struct MidiEvent {
    // Counted from the start of the timed render, not from the start of a block; run_block turns
    // it into an offset.
    uint64_t frame;
    uint8_t bytes[3];
};

// Builds the whole event list before rendering, sorted by time, so that run_block can walk it with
// a single index that never goes back.
std::vector<MidiEvent> build_scenario(const Options& o, uint64_t total_frames) {
    std::vector<MidiEvent> ev;
    // Users count channels from 1 to 16, while the status byte carries 0 to 15 in its low four
    // bits.
    const uint8_t ch = static_cast<uint8_t>(o.channel - 1);
    auto chord = [&](uint64_t frame, bool on) {
        for (int k = 0; k < o.note_count; ++k) {
            MidiEvent e;
            e.frame = frame;
            // High four bits are the message, low four the channel: note-on for channel 1 is 0x90,
            // note-off for channel 10 is 0x89.
            e.bytes[0] = static_cast<uint8_t>((on ? 0x90 : 0x80) | ch);
            e.bytes[1] = static_cast<uint8_t>(o.first_note + k);
            e.bytes[2] = static_cast<uint8_t>(on ? o.velocity : 64);
            ev.push_back(e);
        }
    };
    if (o.mode == "held") {
        // No note-offs are generated, so the notes stay held until rendering stops.
        chord(0, true);
    } else {
        // In frames, for example 0.5 s at 48000 Hz gives 24000. The minimum of 1 matters because
        // this is the step of the loop below, which would never end with 0.
        const uint64_t period =
            std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(o.period * o.rate)));
        uint64_t hold = static_cast<uint64_t>(std::llround(o.gate * static_cast<double>(period)));
        // At least 1, because note-offs are sorted before note-ons on the same frame: with a hold
        // of 0 a chord's release would come before its own strike and the notes would hang. A gate
        // of 0.5 with a period of 24000 gives 12000.
        hold = std::clamp<uint64_t>(hold, 1, period);
        // With the defaults (480256 frames, period 24000, gate 1) chords start at 0, 24000 and so
        // on to 480000, which is 21 strikes. The last release would fall at 504000, past the end,
        // and is dropped, leaving 20 releases and 656 events for 16 notes.
        for (uint64_t start = 0; start < total_frames; start += period) {
            chord(start, true);
            if (start + hold < total_frames) chord(start + hold, false);
        }
    }
    // Time order; at equal frames note-offs before note-ons (a gate of 1 puts
    // the release and the next strike on the same frame).
    std::stable_sort(ev.begin(), ev.end(), [](const MidiEvent& a, const MidiEvent& b) {
        if (a.frame != b.frame) return a.frame < b.frame;
        // The mask removes the channel, so the test works for any of the 16.
        bool a_off = (a.bytes[0] & 0xF0) == 0x80, b_off = (b.bytes[0] & 0xF0) == 0x80;
        // Two events of the same kind compare as equal, which the sort requires of its comparison;
        // being stable, it then keeps the notes of a chord in ascending order.
        return a_off && !b_off;
    });
    return ev;
}

// ---------------------------------------------------------------- output

struct Stats {
    // One entry per audio output, in double so that millions of small squares can be summed
    // without losing precision.
    std::vector<double> sumsq, peak;
    // frames counts time, once for all channels together, whereas nonfinite counts single samples
    // over all channels.
    uint64_t frames = 0, nonfinite = 0;
};

// Amplitude to decibels relative to 1.0: 0.5 gives about -6.0. Silence gives minus infinity, which
// printf shows as "-inf".
double to_db(double x) {
    return x > 0 ? 20.0 * std::log10(x) : -std::numeric_limits<double>::infinity();
}

// Writes the lowest byte first by shifting, so the file is little-endian, as WAV demands, whatever
// the host's byte order: 0x12345678 becomes 78 56 34 12.
void put_u32(std::FILE* f, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void put_u16(std::FILE* f, uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

// 32-bit IEEE float WAV, interleaved.
bool write_wav(const std::string& path, const std::vector<float>& interleaved, uint32_t channels,
               uint32_t rate) {
    const uint64_t data_bytes = static_cast<uint64_t>(interleaved.size()) * 4;
    // The sizes in a RIFF header are 32-bit. The margin of 64 leaves room for the 50 bytes that
    // the RIFF size counts besides the samples, so the sum below cannot wrap.
    if (channels == 0 || data_bytes > 0xFFFFFFFFull - 64) {
        std::fprintf(stderr, "lv2render: cannot write %s (no channels or too large)\n",
                     path.c_str());
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "lv2render: cannot open %s for writing\n", path.c_str());
        return false;
    }
    const uint32_t frames = static_cast<uint32_t>(interleaved.size() / channels);
    std::fwrite("RIFF", 1, 4, f);
    // Everything after this field: "WAVE" (4), the fmt chunk (8 + 18), the fact chunk (8 + 4) and
    // the data chunk (8 + samples), so 50 bytes plus the sample data. It must change along with
    // any chunk added or resized below.
    put_u32(f, static_cast<uint32_t>(4 + (8 + 18) + (8 + 4) + (8 + data_bytes)));
    std::fwrite("WAVE", 1, 4, f);
    std::fwrite("fmt ", 1, 4, f);
    put_u32(f, 18);
    put_u16(f, 3);  // WAVE_FORMAT_IEEE_FLOAT
    put_u16(f, static_cast<uint16_t>(channels));
    put_u32(f, rate);
    // Bytes per second, for example 48000 * 2 * 4 = 384000 for stereo; the next field is the size
    // of one frame, 8 in that case.
    put_u32(f, rate * channels * 4);
    put_u16(f, static_cast<uint16_t>(channels * 4));
    put_u16(f, 32);
    put_u16(f, 0);  // cbSize
    // Carries the number of frames per channel, which the WAV format asks for when the samples are
    // not integer PCM.
    std::fwrite("fact", 1, 4, f);
    put_u32(f, 4);
    put_u32(f, frames);
    std::fwrite("data", 1, 4, f);
    put_u32(f, static_cast<uint32_t>(data_bytes));
    for (float s : interleaved) {
        uint32_t u;
        // Copies the bit pattern of the float unchanged; put_u32 then fixes the byte order.
        std::memcpy(&u, &s, 4);
        put_u32(f, u);
    }
    // The stream's error flag stays set once a write fails, so one check here covers all the
    // fwrite calls above.
    bool ok = std::ferror(f) == 0;
    // fclose() stands first in the expression so that it runs even after an error. It also flushes
    // the last buffered data, which can itself fail, for instance on a full disk.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) std::fprintf(stderr, "lv2render: error writing %s\n", path.c_str());
    return ok;
}

double tv_seconds(const timeval& t) {
    return t.tv_sec + t.tv_usec * 1e-6;
}
// User plus system time. RUSAGE_SELF covers all threads of the process, RUSAGE_THREAD (Linux) just
// the calling one.
double rusage_cpu(int who) {
    rusage r{};
    getrusage(who, &r);
    return tv_seconds(r.ru_utime) + tv_seconds(r.ru_stime);
}
void rusage_split(double& user, double& sys) {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    user = tv_seconds(r.ru_utime);
    sys = tv_seconds(r.ru_stime);
}
double clock_seconds(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Everything that holds lilv nodes lives here, so it is freed before the world.
int run_plugin(LilvWorld* world, const LilvPlugin* plugin, const Options& o) {
    // The result becomes the exit code: 0 for success, 1 for a failure to load, render or write, 2
    // for a bad setting and 3 for a finished render with non-finite samples.
    int rc = 0;
    Nodes nodes(world);
    std::vector<Port> ports = describe_ports(plugin, nodes);
    // Listing comes before the settings are applied and needs no instance, so it shows the
    // plugin's own defaults and also works for a plugin that cannot be instantiated here.
    if (o.list_ports) {
        list_ports(ports);
        return 0;
    }
    if (!apply_settings(ports, o)) {
        return 2;
    }

    // Features.
    UridMap urids;
    // The plugin keeps pointers to these feature structs and to what they refer to, so they are
    // locals of this function that outlive lilv_instance_free().
    LV2_URID_Map map{&urids, &UridMap::map_cb};
    LV2_URID_Unmap unmap{&urids, &UridMap::unmap_cb};
    LV2_Log_Log log{nullptr, &log_printf, &log_vprintf};
    Worker worker;
    // Refers to the worker before its handle and interface are known, since both can be had only
    // from the finished instance.
    LV2_Worker_Schedule schedule{&worker, &Worker::schedule};

    // The options array below holds the addresses of block_i, seq_size and rate_f, so these must
    // stay alive as long as the plugin may read its options.
    const int32_t block_i = static_cast<int32_t>(o.block);
    const float rate_f = static_cast<float>(o.rate);
    size_t seq_capacity = 65536;
    for (const Port& p : ports)
        seq_capacity = std::max(seq_capacity, p.atom_capacity);
    const int32_t seq_size = static_cast<int32_t>(seq_capacity);
    const LV2_URID atom_Int = urids.map(LV2_ATOM__Int), atom_Float = urids.map(LV2_ATOM__Float);
    // The same value serves as minimum, maximum and nominal length because each run() call gets
    // exactly o.block frames. The entry with key 0 ends the array.
    LV2_Options_Option opts[] = {
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t),
         atom_Int, &block_i},
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
         atom_Int, &block_i},
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t),
         atom_Int, &block_i},
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), atom_Int,
         &seq_size},
        {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate), sizeof(float), atom_Float,
         &rate_f},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    // A power of two has a single bit set: 512 & 511 is 0, while 480 & 479 is 448.
    const bool pow2 = (o.block & (o.block - 1)) == 0;
    LV2_Feature f_map{LV2_URID__map, &map}, f_unmap{LV2_URID__unmap, &unmap},
        f_log{LV2_LOG__log, &log}, f_sched{LV2_WORKER__schedule, &schedule},
        f_opts{LV2_OPTIONS__options, opts}, f_bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr},
        f_fixed{LV2_BUF_SIZE__fixedBlockLength, nullptr},
        f_pow2{LV2_BUF_SIZE__powerOf2BlockLength, nullptr};
    std::vector<const LV2_Feature*> features = {&f_map,  &f_unmap,   &f_log,  &f_sched,
                                                &f_opts, &f_bounded, &f_fixed};
    // Offered only when it is true of this run, so a plugin that requires it is refused by the
    // check below for a block length such as 480.
    if (pow2) features.push_back(&f_pow2);
    // LV2 passes features as an array without a length, ended by a null pointer; the search below
    // has to skip that entry.
    features.push_back(nullptr);

    // Required features must all be ones we provide.
    if (LilvNodes* req = lilv_plugin_get_required_features(plugin)) {
        // The loop goes on after a miss, so each unsupported feature is named before giving up.
        bool missing = false;
        LILV_FOREACH(nodes, it, req) {
            const char* r = lilv_node_as_uri(lilv_nodes_get(req, it));
            bool have = false;
            for (const LV2_Feature* f : features)
                if (f && std::strcmp(f->URI, r) == 0) have = true;
            if (!have) {
                std::fprintf(stderr, "lv2render: plugin requires unsupported feature <%s>\n", r);
                missing = true;
            }
        }
        lilv_nodes_free(req);
        if (missing) {
            return 1;
        }
    }

    // Scenario (whole blocks only, so fixedBlockLength holds).
    const uint64_t blocks = std::max<uint64_t>(
        1, static_cast<uint64_t>(std::ceil(o.seconds * o.rate / o.block - 1e-9)));
    // The block count is rounded up, and the 1e-9 taken off keeps floating-point noise from adding
    // a block when the quotient is really whole. The scenario is built for this rounded length, so
    // strikes can fall in the extra part of the last block.
    const uint64_t total_frames = blocks * o.block;
    std::vector<MidiEvent> events = build_scenario(o, total_frames);

    LilvInstance* inst = lilv_plugin_instantiate(plugin, o.rate, features.data());
    if (!inst) {
        std::fprintf(stderr, "lv2render: instantiation failed\n");
        return 1;
    }
    // From here on schedule() can accept work; both fields have to be set before the first run().
    worker.handle = lilv_instance_get_handle(inst);
    worker.iface = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(inst, LV2_WORKER__interface));

    // Connect ports.
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map);
    const LV2_URID midi_MidiEvent = urids.map(LV2_MIDI__MidiEvent);
    const LV2_URID atom_Chunk = urids.map(LV2_ATOM__Chunk);
    Port* midi_port = nullptr;
    // The first atom input that declares MIDI support gets the notes. If none declares it, the
    // first atom input of any sort is used.
    for (Port& p : ports)
        if (p.kind == PortKind::AtomIn && p.midi && !midi_port) midi_port = &p;
    if (!midi_port)
        for (Port& p : ports)
            if (p.kind == PortKind::AtomIn && !midi_port) midi_port = &p;
    if (!midi_port) {
        std::fprintf(stderr, "lv2render: plugin has no atom input port for MIDI\n");
        lilv_instance_free(inst);
        return 1;
    }
    // Pointers into ports, valid because that vector no longer changes size.
    std::vector<Port*> outs, atom_ins, atom_outs;
    for (Port& p : ports) {
        switch (p.kind) {
            case PortKind::AudioIn:
            case PortKind::AudioOut:
            case PortKind::CV:
                // One zeroed buffer per port, so inputs and outputs never share memory. The host
                // writes nothing further into the audio inputs, so an effect section sees silence
                // there.
                p.audio.assign(o.block, 0.0f);
                lilv_instance_connect_port(inst, p.index, p.audio.data());
                if (p.kind == PortKind::AudioOut) outs.push_back(&p);
                break;
            case PortKind::ControlIn:
            case PortKind::ControlOut:
                lilv_instance_connect_port(inst, p.index, &p.value);
                break;
            case PortKind::AtomIn:
            case PortKind::AtomOut:
                // The capacity is rounded up to whole 8-byte words: 65536 bytes take 8192 words,
                // 65537 take 8193.
                p.atom_storage.assign((p.atom_capacity + 7) / 8, 0);
                lilv_instance_connect_port(inst, p.index, p.atom_storage.data());
                (p.kind == PortKind::AtomIn ? atom_ins : atom_outs).push_back(&p);
                break;
            default:
                // LV2 lets a host connect a port marked connectionOptional to null; any other port
                // needs a real buffer, and for an unknown type its layout cannot be chosen.
                if (!p.optional) {
                    std::fprintf(stderr, "lv2render: cannot connect port %u (%s) of unknown type\n",
                                 p.index, p.symbol.c_str());
                    lilv_instance_free(inst);
                    return 1;
                }
                lilv_instance_connect_port(inst, p.index, nullptr);
        }
    }
    if (outs.empty()) {
        std::fprintf(stderr, "lv2render: plugin has no audio output\n");
        lilv_instance_free(inst);
        return 1;
    }

    Stats st;
    st.sumsq.assign(outs.size(), 0.0);
    st.peak.assign(outs.size(), 0.0);
    std::vector<float> wav;
    // Reserved for the full length so that the appends inside the timed loop cause no
    // reallocation.
    if (!o.wav_path.empty()) wav.reserve(total_frames * outs.size());

    // One block: the MIDI events [*next, events end) that fall before frame
    // t0 + block go to the MIDI port at their offsets (events are in time order);
    // other atom inputs get an empty sequence.  Returns false on overflow.
    auto run_block = [&](uint64_t t0, const std::vector<MidiEvent>& evs, size_t& next) -> bool {
        const uint64_t t1 = t0 + o.block;
        bool ok = true;
        for (Port* p : atom_ins) {
            // The sequence is written afresh into the same storage for each block, so the port
            // connection made earlier stays valid.
            lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(p->atom_storage.data()),
                                      p->atom_capacity);
            LV2_Atom_Forge_Frame frame;
            // Unit 0 means that the time stamps count audio frames.
            lv2_atom_forge_sequence_head(&forge, &frame, 0);
            if (p == midi_port) {
                // next is the caller's index and carries over to the following block, so each
                // event is sent once. For instance, an event at frame 24000 goes into the block
                // starting at 23552, at offset 448.
                while (ok && next < evs.size() && evs[next].frame < t1) {
                    const MidiEvent& e = evs[next++];
                    // A time stamp, an atom header and the three MIDI bytes, which the forge pads
                    // to 8, so 24 bytes per event. Each forge call returns 0 when the buffer is
                    // full, which ends the loop.
                    ok = lv2_atom_forge_frame_time(&forge, static_cast<int64_t>(e.frame - t0)) &&
                         lv2_atom_forge_atom(&forge, 3, midi_MidiEvent) &&
                         lv2_atom_forge_write(&forge, e.bytes, 3);
                }
            }
            lv2_atom_forge_pop(&forge, &frame);
        }
        // Tested before run(), so the plugin is never called with a sequence that lacks some of
        // its events.
        if (!ok) {
            std::fprintf(stderr, "lv2render: MIDI events overflow the atom buffer\n");
            return false;
        }
        // Outputs: each atom output offers its whole capacity as a chunk.
        for (Port* p : atom_outs) {
            auto* a = reinterpret_cast<LV2_Atom*>(p->atom_storage.data());
            // An atom's size excludes its own header. It is set again for each block because the
            // plugin replaces it with the size of what it wrote.
            a->size = static_cast<uint32_t>(p->atom_capacity - sizeof(LV2_Atom));
            a->type = atom_Chunk;
        }
        lilv_instance_run(inst, o.block);
        worker.after_run();
        return true;
    };

    lilv_instance_activate(inst);

    // Warm-up: silent blocks (no notes) so that setup work triggered by the
    // first run() with the chosen controls is done before timing, then wait
    // until the plugin's other threads, if any, have gone idle.
    double warm_other_cpu = 0, warm_settle_ms = 0;
    const uint64_t warm_blocks =
        o.warmup > 0 ? static_cast<uint64_t>(std::ceil(o.warmup * o.rate / o.block - 1e-9)) : 0;
    if (warm_blocks) {
        // An empty list with an index of its own, so the warm-up consumes nothing from the real
        // scenario, whose frames start again at 0 in the timed loop.
        const std::vector<MidiEvent> none;
        size_t none_next = 0;
        for (uint64_t b = 0; b < warm_blocks; ++b)
            if (!run_block(b * o.block, none, none_next)) rc = 1;
        const double w0 = clock_seconds(CLOCK_MONOTONIC);
        // Idle: other threads used under 0.2 ms of CPU in each of 5 polls 10 ms apart.
        auto other_cpu = [] {
            // CPU time of the whole process minus that of this thread leaves what the plugin's
            // background threads have used.
            return clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - clock_seconds(CLOCK_THREAD_CPUTIME_ID);
        };
        double last = other_cpu();
        int stable = 0;
        // Gives up after 3 s of wall time, so a plugin whose threads never rest still gets
        // measured. At best the wait takes five polls, about 50 ms.
        while (stable < 5 && clock_seconds(CLOCK_MONOTONIC) - w0 < 3.0) {
            timespec ten_ms{0, 10 * 1000 * 1000};
            nanosleep(&ten_ms, nullptr);
            const double other = other_cpu();
            // A single busy poll sets the count back to 0, so the five quiet polls have to be
            // consecutive.
            stable = (other - last < 0.0002) ? stable + 1 : 0;
            last = other;
        }
        warm_other_cpu = last;
        warm_settle_ms = 1000.0 * (clock_seconds(CLOCK_MONOTONIC) - w0);
    }

    // The clocks are read in one order here and in the reverse order after the loop, so the
    // wall-clock interval lies inside the others.
    const double cpu_before = rusage_cpu(RUSAGE_SELF);
    const double thr_before = rusage_cpu(RUSAGE_THREAD);
    const double pcpu_before = clock_seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wall_before = clock_seconds(CLOCK_MONOTONIC);

    size_t next_ev = 0;
    // The loop body is skipped entirely if a warm-up block failed. The level statistics and the
    // copy for the WAV are part of the timed span, so their small cost is included in the CPU
    // figures.
    for (uint64_t b = 0; b < blocks && rc == 0; ++b) {
        if (!run_block(b * o.block, events, next_ev)) {
            rc = 1;
            break;
        }
        for (size_t c = 0; c < outs.size(); ++c) {
            const float* x = outs[c]->audio.data();
            double ss = 0, pk = st.peak[c];
            for (uint32_t i = 0; i < o.block; ++i) {
                const float v = x[i];
                // Left out of the sums because a single NaN would turn the whole RMS into NaN. The
                // samples are counted instead, and the count leads to a warning and exit code 3.
                if (!std::isfinite(v)) {
                    ++st.nonfinite;
                    continue;
                }
                ss += double(v) * v;
                pk = std::max(pk, double(std::fabs(v)));
            }
            st.sumsq[c] += ss;
            st.peak[c] = pk;
        }
        // Interleaves the outputs frame by frame in the order of outs, which is the layout
        // write_wav expects.
        if (!o.wav_path.empty())
            for (uint32_t i = 0; i < o.block; ++i)
                for (Port* p : outs)
                    wav.push_back(p->audio[i]);
        st.frames += o.block;
    }

    const double wall = clock_seconds(CLOCK_MONOTONIC) - wall_before;
    const double pcpu = clock_seconds(CLOCK_PROCESS_CPUTIME_ID) - pcpu_before;
    const double thr = rusage_cpu(RUSAGE_THREAD) - thr_before;
    const double cpu = rusage_cpu(RUSAGE_SELF) - cpu_before;
    double user_total, sys_total;
    // Totals since the process started, which therefore include loading, instantiation and
    // warm-up, unlike the differences above.
    rusage_split(user_total, sys_total);

    lilv_instance_deactivate(inst);
    lilv_instance_free(inst);

    if (rc == 0) {
        const double audio_s = static_cast<double>(st.frames) / o.rate;
        double all_sumsq = 0, all_peak = 0;
        for (size_t c = 0; c < outs.size(); ++c) {
            all_sumsq += st.sumsq[c];
            all_peak = std::max(all_peak, st.peak[c]);
        }
        const double n = static_cast<double>(st.frames);
        // Averages the power over all outputs: with one silent output and one at RMS 0.5 the
        // result is sqrt(0.25 / 2), about 0.354.
        const double rms = std::sqrt(all_sumsq / (n * outs.size()));
        std::printf("plugin          %s\n", o.uri.c_str());
        std::printf("scenario        %s, notes %d..%d vel %d ch %d", o.mode.c_str(), o.first_note,
                    o.first_note + o.note_count - 1, o.velocity, o.channel);
        if (o.mode == "retrig") std::printf(", period %g s gate %g", o.period, o.gate);
        std::printf(", %zu MIDI events\n", events.size());
        std::printf("render          %.0f Hz, %llu blocks of %u, %zu audio outputs\n", o.rate,
                    static_cast<unsigned long long>(blocks), o.block, outs.size());
        if (warm_blocks)
            std::printf(
                "warm-up         %.3f s silent, untimed; other threads idle after %.0f ms,"
                " %.4f cpu s off the main thread so far\n",
                double(warm_blocks * o.block) / o.rate, warm_settle_ms,
                std::max(0.0, warm_other_cpu));
        std::printf("audio seconds   %.3f\n", audio_s);
        std::printf(
            "cpu seconds     %.4f (getrusage user+sys of the process over the render loop;"
            " clock_gettime process %.4f, main thread %.4f)\n",
            cpu, pcpu, thr);
        std::printf("process cpu     %.4f total (user %.4f sys %.4f, incl. load and instantiate)\n",
                    user_total + sys_total, user_total, sys_total);
        std::printf("wall seconds    %.4f\n", wall);
        // For example, 10.005 s of audio rendered in 0.5 s of CPU time gives 20.01, which the next
        // line expresses as about 50 ms per second of audio. A very short run can measure 0 CPU
        // seconds, hence the guard against dividing by it.
        std::printf("realtime factor %.2f (audio seconds / cpu seconds)\n",
                    cpu > 0 ? audio_s / cpu : 0.0);
        std::printf("cpu per audio s %.2f ms (%.2f%% of one core in real time)\n",
                    1000.0 * cpu / audio_s, 100.0 * cpu / audio_s);
        std::printf("output          rms %.4f (%.1f dBFS), peak %.4f (%.1f dBFS)", rms, to_db(rms),
                    all_peak, to_db(all_peak));
        for (size_t c = 0; c < outs.size(); ++c)
            std::printf("; %s rms %.1f peak %.1f dBFS", outs[c]->symbol.c_str(),
                        to_db(std::sqrt(st.sumsq[c] / n)), to_db(st.peak[c]));
        std::printf("\n");
        if (st.nonfinite)
            std::printf("WARNING         %llu non-finite output samples\n",
                        static_cast<unsigned long long>(st.nonfinite));
        if (all_peak == 0) std::printf("WARNING         output is silent\n");
        if (worker.jobs || g_log_messages)
            std::printf("host            %ld worker jobs, %ld log messages\n", worker.jobs,
                        g_log_messages);
        // Repeats the main figures as key=value pairs on a single line with a fixed prefix, which
        // scripts can pick out more easily than the text above.
        std::printf(
            "RESULT audio_s=%.4f cpu_s=%.4f rtf=%.3f wall_s=%.4f rms_dbfs=%.2f "
            "peak_dbfs=%.2f nonfinite=%llu\n",
            audio_s, cpu, cpu > 0 ? audio_s / cpu : 0.0, wall, to_db(rms), to_db(all_peak),
            static_cast<unsigned long long>(st.nonfinite));
        if (!o.wav_path.empty() && !write_wav(o.wav_path, wav, static_cast<uint32_t>(outs.size()),
                                              static_cast<uint32_t>(std::lround(o.rate))))
            rc = 1;
        // An earlier failure to write the WAV keeps its code 1; otherwise non-finite samples give
        // 3, so a caller can tell a broken render from a failed one.
        if (st.nonfinite) rc = rc ? rc : 3;
    }
    return rc;
}

}  // namespace

// ---------------------------------------------------------------- main

int main(int argc, char** argv) {
    Options o;
    // Help counts as success, so code 1 from the parser becomes exit code 0.
    int pa = parse_args(argc, argv, o);
    if (pa == 1) return 0;
    if (pa != 0) return 2;
    g_verbose = o.verbose;

    // Some plugins (Qt-based ones) open a GUI platform at instantiation even
    // without a UI; with no display that aborts.  Offline, an offscreen
    // platform is enough.  An explicit QT_QPA_PLATFORM is left alone.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);

    // Owns the plugin descriptions: the plugin pointer found below is valid only until
    // lilv_world_free(), so the world is released last on both ways out.
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uri = lilv_new_uri(world, o.uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
    if (!plugin) {
        std::fprintf(stderr, "lv2render: plugin <%s> not found (lv2ls lists installed plugins)\n",
                     o.uri.c_str());
        lilv_world_free(world);
        return 1;
    }

    int rc = run_plugin(world, plugin, o);
    lilv_world_free(world);
    return rc;
}
