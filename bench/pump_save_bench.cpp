// The editor pump's latency for a parameter change while a save is under way: how long after the
// window queued a change the plugin receives it, with the pump thread running every 16 ms as in
// the program.
//   idle        no save at all (the pump's own period)
//   held lock   a save waits for the folder's lock, which another editor holds for 2 s
//   20 MB bank  a save writes a bank of about 20 MB (and how long building its text takes, for
//               which a preset command may wait)
// A program of its own: `pump_save_bench [folder=.]`; the bank files go to a new folder in
// `folder` (a real disk, so that the sync of a large file costs what it costs there).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor_kit/editor_kit.h"
#include "editor_kit/kit_state.h"
#include "large_bank.h"
#include "plugin/src/params/synth_params.h"
#include "presets/preset_bank.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Applies changes at once and notes when each value arrived.
class TimingContext final : public fw::EditorContext {
  public:
    explicit TimingContext(std::shared_ptr<SynthParams> params)
        : params_(std::move(params)), list_(build_param_list(*params_)) {}
    void begin_set_parameter(const fw::ParamRef&) override {}
    void set_parameter_normalized(const fw::ParamRef& p, float v) override {
        p.set_normalized(v);
        const std::lock_guard hold(mutex);
        arrived.emplace_back(v, Clock::now());
    }
    void end_set_parameter(const fw::ParamRef&) override {}
    fw::SavedState get_state() override { return fw::capture_state(list_, "0.4.1"); }
    bool set_state(const fw::SavedState& state) override {
        fw::restore_state(list_, state);
        return true;
    }

    std::mutex mutex;
    std::vector<std::pair<float, Clock::time_point>> arrived;

  private:
    std::shared_ptr<SynthParams> params_;
    fw::ParamList list_;
};

struct Figures {
    double median_ms = 0;
    double max_ms = 0;
};

// A kit over `bank` with its pump thread: runs `start`, queues a save of `saved` (when given),
// queues a change every 20 ms for `span`, runs `after_span`, then waits until every change
// arrived and the file holds `saved`.
Figures measure(PresetBank bank, const fs::path& file, const std::string& saved,
                std::chrono::milliseconds span, const std::function<void()>& start,
                const std::function<void()>& after_span) {
    auto params = std::make_shared<SynthParams>();
    auto context = std::make_shared<TimingContext>(params);
    editor_kit::KitEditorState state = editor_kit::KitEditorState::create(
        editor_kit::KitStateSetup{context->get_state(), context, params, std::move(bank)});
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        while (!stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            state.pump();
        }
    });
    if (start) start();
    if (!saved.empty()) state.data()->preset_commands->append(editor_kit::SaveAsPreset{saved});
    std::vector<std::pair<float, Clock::time_point>> queued;
    const Clock::time_point end = Clock::now() + span;
    for (int i = 1; Clock::now() < end; ++i) {
        const float value = static_cast<float>(i % 1000) / 1000.0f + 0.0005f;
        queued.emplace_back(value, Clock::now());
        state.data()->param_queue->append({"noise", 0, value});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (after_span) after_span();
    for (;;) {
        {
            const std::lock_guard hold(context->mutex);
            if (context->arrived.size() >= queued.size()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!saved.empty()) {
        // The save reaches the file in its own time: the next editor must find it there.
        for (;;) {
            const std::vector<std::string> names = PresetBank::load(file).names();
            if (std::find(names.begin(), names.end(), saved) != names.end()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    stop.store(true);
    pump.join();
    std::vector<double> latencies;
    {
        const std::lock_guard hold(context->mutex);
        for (std::size_t i = 0; i < queued.size(); ++i)
            latencies.push_back(std::chrono::duration<double, std::milli>(
                                    context->arrived[i].second - queued[i].second)
                                    .count());
    }
    std::sort(latencies.begin(), latencies.end());
    return {latencies[latencies.size() / 2], latencies.back()};
}

void report(const char* what, const Figures& f) {
    std::printf("%-12s median %7.1f ms   max %7.1f ms\n", what, f.median_ms, f.max_ms);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder =
        fs::absolute(argc > 1 ? argv[1] : ".") / ("pump_save_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("APPDATA", folder.c_str(), 1);
    const fs::path file = preset_bank_path();
    fs::create_directories(file.parent_path());

    report("idle", measure({}, file, "", std::chrono::milliseconds(2000), {}, {}));

    // Another editor holds the folder's lock for 2 s of changes, then lets go.
    int holder = -1;
    report("held lock", measure(
                            {}, file, "Held", std::chrono::milliseconds(2000),
                            [&] {
                                holder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
                                ::flock(holder, LOCK_EX);
                            },
                            [&] { ::close(holder); }));

    PresetBank big = large_bank(20u << 20);
    if (!big.write(file)) return 1;
    // The bank writer builds the text holding the bank mutex: so long may a preset command wait.
    const Clock::time_point built = Clock::now();
    const std::size_t text_size = big.to_text().size();
    std::printf("bank file: %.1f MB, its text built in %.0f ms\n",
                static_cast<double>(text_size) / (1 << 20),
                std::chrono::duration<double, std::milli>(Clock::now() - built).count());
    report("20 MB bank",
           measure(PresetBank::load(file), file, "Big", std::chrono::milliseconds(2000), {}, {}));
    fs::remove_all(folder);
    return 0;
}
