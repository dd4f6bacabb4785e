// The host's work around each block: the editor's queued parameter changes, the restored-state
// hand-over (through the audio thread, or directly when none takes it), the change notices on the
// main thread, and no allocation on the audio thread.
#include "standalone/standalone_wrapper.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <future>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "standalone/host_editor_context.h"

// Counts the heap allocations of the code under test (malloc-backed, so new and delete match).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Host puts a fake plugin and three parameters behind a StandaloneWrapper, and the tests drive it
// in the order a running program would: queue a change or a restore, run a block, then serve the
// task runner so that the notices reach the recorder. AudioThread repeats blocks in the background
// for the restore tests. The replaced operator new applies to the whole test program but counts
// only while this flag is set.
std::atomic<bool> g_count_allocations{false};
std::atomic<int> g_allocations{0};

}  // namespace

// Counts from every thread while the flag is on. A size of 0 is raised to 1 because malloc(0) may
// return null, which would be taken for a lack of memory and throw.
void* operator new(std::size_t size) {
    if (g_count_allocations.load(std::memory_order_relaxed)) ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form is replaced too, so that whichever delete is called, memory from malloc goes back
// to free.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr std::array<std::string_view, 3> kModes{"A", "B", "C"};

// The tests read results from these members after a block, so the list given to the wrapper must
// refer to them and not to copies.
struct FakeParams {
    fw::FloatParam level{"Level", 0.5f, fw::FloatRange::linear(0.0f, 1.0f)};
    fw::EnumParam mode{"Mode", 0, kModes};
    fw::BoolParam on{"On", false};
    fw::ParamList list() { return {{"level", level, ""}, {"mode", mode, ""}, {"on", on, ""}}; }
};

struct FakePlugin : HostedPlugin {
    std::atomic<int> blocks{0};
    std::atomic<int> initializes{0};
    std::atomic<int> resets{0};
    std::thread::id initialized_on;
    // The pointer itself is not atomic, so it must be set before the thread that runs the block
    // starts.
    std::atomic<bool>* hold = nullptr;  // when set, process waits while it is true

    void process(fw::OutputChannels, fw::AuxInputs, std::span<const fw::NoteEvent>,
                 const fw::Transport&) override {
        // Counted before the wait, so a test that sees the count rise knows the block is inside
        // process and held there.
        ++blocks;
        while (hold != nullptr && hold->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool initialize(const fw::AudioLayout&, const fw::BufferConfig&) override {
        initialized_on = std::this_thread::get_id();
        ++initializes;
        return true;
    }
    void reset() override { ++resets; }
};

struct RecordingNotices : EditorNotices {
    std::vector<std::pair<std::string, float>> changes;
    int all_changed = 0;
    void param_value_changed(const std::string& id, float v) override {
        changes.emplace_back(id, v);
    }
    void param_values_changed() override { ++all_changed; }
};

struct Host {
    // Declared before the wrapper and so destroyed after it, which keeps the parameters alive for
    // as long as this object holds the wrapper.
    FakeParams params;
    FakePlugin* plugin = nullptr;
    std::shared_ptr<StandaloneWrapper> wrapper;
    std::shared_ptr<RecordingNotices> notices = std::make_shared<RecordingNotices>();

    Host() {
        auto owned = std::make_unique<FakePlugin>();
        // Taken before ownership moves into the wrapper; the pointer is for looking at the fake
        // and must not be used once the wrapper is gone.
        plugin = owned.get();
        wrapper = std::make_shared<StandaloneWrapper>(
            std::move(owned), params.list(), fw::AudioLayout{}, fw::BufferConfig{}, "0.4.1");
        wrapper->start_task_runner(200);
        wrapper->set_editor_notices(notices);
    }

    void block() { wrapper->process_block({}, {}, {}, fw::Transport{}); }
    // A block on a thread of its own, as the audio thread runs it.
    void block_on_audio_thread() {
        std::thread([this] { block(); }).join();
    }
    // Runs the waiting tasks on the calling thread, with a deadline 20 ms from now. A test that
    // skips this sees no notices.
    void serve() {
        wrapper->task_runner().serve(TaskRunner::Clock::now() + std::chrono::milliseconds(20));
    }
};

// Blocks every millisecond until stopped, with the hand-over open.
class AudioThread {
  public:
    explicit AudioThread(Host& host, bool run_blocks = true) : host_(host) {
        // Started in the constructor body, after the stop flag has been initialized, since the
        // loop reads the flag at once.
        thread_ = std::thread([this, run_blocks] {
            host_.wrapper->audio_thread_started();
            while (!stop_) {
                if (run_blocks) host_.block();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            host_.wrapper->audio_thread_stopped();
        });
    }
    // The thread uses the host by reference, so it has to be joined before the host goes;
    // declaring this object after the Host, or in an inner scope, ensures that.
    ~AudioThread() {
        stop_ = true;
        thread_.join();
    }

  private:
    Host& host_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The mode is left out on purpose of the map: only the level and the switch are given values, and
// the version equals the one Host passes to the wrapper.
fw::SavedState state_with_level(float level) {
    fw::SavedState state;
    state.version = "0.4.1";
    state.params["level"] = level;
    state.params["on"] = true;
    return state;
}

// Runs `f` on another thread and waits for it, failing instead of hanging.
template <typename F>
auto within_limit(F f) {
    auto future = std::async(std::launch::async, f);
    EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return future.get();
}

TEST(StandaloneWrapper, ParamChangesApplyAfterTheNextBlockAndReachTheEditor) {
    Host host;
    fw::FloatParam stranger{"Stranger", 0.0f, fw::FloatRange::linear(0.0f, 1.0f)};
    host.wrapper->set_parameter_normalized(host.params.level, 0.75f);
    // Three modes lie at 0, 0.5 and 1. The value 0.4 is 0.8 of a step, which rounds to index 1,
    // and the notice below therefore carries 0.5 and not 0.4.
    host.wrapper->set_parameter_normalized(host.params.mode, 0.4f);  // nearest step: B
    host.wrapper->set_parameter_normalized(host.params.on, 0.0f);    // unchanged: no notice
    host.wrapper->set_parameter_normalized(stranger, 1.0f);          // not the host's: ignored
    EXPECT_EQ(host.params.level.value(), 0.5f);
    host.block_on_audio_thread();
    EXPECT_EQ(host.params.level.value(), 0.75f);
    EXPECT_EQ(host.params.mode.index(), 1);
    EXPECT_EQ(stranger.value(), 0.0f);
    EXPECT_TRUE(host.notices->changes.empty());  // notices wait for the main thread
    host.serve();
    const std::vector<std::pair<std::string, float>> expected = {{"level", 0.75f}, {"mode", 0.5f}};
    EXPECT_EQ(host.notices->changes, expected);
}

TEST(StandaloneWrapper, FullChangeQueueDrops) {
    Host host;
    // Indexes 0 to 2046 carry 0.25 and index 2047 is the first with 1.0, so the level can end at
    // 1.0 only if the queue took at least 2,048 changes.
    for (std::size_t i = 0; i < StandaloneWrapper::kPendingCapacity + 5; ++i) {
        host.wrapper->set_parameter_normalized(host.params.level, i < 2047 ? 0.25f : 1.0f);
    }
    host.block_on_audio_thread();
    // The 2,048th change got in; the five after it did not.
    EXPECT_EQ(host.params.level.value(), 1.0f);
    host.serve();
    EXPECT_EQ(host.notices->changes.size(), 2u);  // 0.5 -> 0.25 and 0.25 -> 1.0
}

TEST(StandaloneWrapper, EmptySlotTakesNoNotices) {
    Host host;
    // The host still holds the recorder, so anything delivered in spite of the clearing would show
    // up in its list.
    host.wrapper->clear_editor_notices();
    host.wrapper->set_parameter_normalized(host.params.level, 0.9f);
    host.block_on_audio_thread();
    host.serve();
    EXPECT_TRUE(host.notices->changes.empty());
}

TEST(StandaloneWrapper, RestoreGoesThroughTheAudioThread) {
    Host host;
    std::thread::id audio_id;
    {
        // The inner scope joins the thread before the parameters and counters are checked, so no
        // block runs during the checks.
        AudioThread audio(host);
        const bool applied =
            within_limit([&] { return host.wrapper->set_state(state_with_level(0.1f)); });
        EXPECT_TRUE(applied);
        audio_id = host.plugin->initialized_on;
    }
    EXPECT_EQ(host.params.level.value(), 0.1f);
    EXPECT_TRUE(host.params.on.value());
    EXPECT_EQ(host.plugin->initializes, 1);
    EXPECT_EQ(host.plugin->resets, 1);
    EXPECT_NE(audio_id, std::this_thread::get_id());
    host.serve();
    // A restore is announced once for the whole set, although it changed two parameters here.
    EXPECT_EQ(host.notices->all_changed, 1);
}

TEST(StandaloneWrapper, RestoreWithoutAnAudioThreadIsAppliedDirectly) {
    Host host;
    // No thread has opened the hand-over, so set_state has to apply the values itself before it
    // returns.
    EXPECT_TRUE(within_limit([&] { return host.wrapper->set_state(state_with_level(0.2f)); }));
    EXPECT_EQ(host.params.level.value(), 0.2f);
    EXPECT_EQ(host.plugin->initializes, 1);
    host.serve();
    EXPECT_EQ(host.notices->all_changed, 1);
}

TEST(StandaloneWrapper, RestoreIsBoundedWhenTheAudioThreadStalls) {
    Host host;
    {
        // The hand-over is open but no block comes to take the state, so set_state must stop
        // waiting and still succeed.
        AudioThread stalled(host, /*run_blocks=*/false);  // serves the hand-over but runs no block
        EXPECT_TRUE(within_limit([&] { return host.wrapper->set_state(state_with_level(0.3f)); }));
    }
    EXPECT_EQ(host.params.level.value(), 0.3f);

    // A block that never ends holds the plugin lock: the restore gives up and says so.
    std::atomic<bool> hold{true};
    host.plugin->hold = &hold;
    std::thread stuck([&] { host.block(); });
    // No block has run on this host before, so a count above 0 means the stuck one has entered
    // process.
    while (host.plugin->blocks == 0)
        std::this_thread::yield();
    EXPECT_FALSE(within_limit([&] { return host.wrapper->set_state(state_with_level(0.4f)); }));
    // Must come before the join, which would otherwise wait forever for the held block.
    hold = false;
    stuck.join();
    // The held block finishes after the refusal, and the refused 0.4 must not slip in at that
    // point.
    EXPECT_EQ(host.params.level.value(), 0.3f);
}

TEST(StandaloneWrapper, EditorContextForwardsUntilTheHostIsGone) {
    auto host = std::make_unique<Host>();
    HostEditorContext context(host->wrapper);
    EXPECT_EQ(context.get_state().params.at("level"), fw::TaggedValue(0.5f));
    EXPECT_EQ(context.get_state().version, "0.4.1");
    context.set_parameter_normalized(host->params.level, 0.6f);
    host->block_on_audio_thread();
    EXPECT_EQ(host->params.level.value(), 0.6f);
    // The context got the wrapper's shared pointer, yet the empty state afterwards shows that it
    // does not keep the wrapper alive.
    host.reset();
    EXPECT_TRUE(context.get_state().params.empty());
    EXPECT_FALSE(context.set_state(state_with_level(0.1f)));
    context.set_parameter_normalized(fw::ParamRef{}, 0.5f);  // does nothing
}

TEST(StandaloneWrapper, BlocksAllocateNothing) {
    Host host;
    std::thread audio([&] {
        host.block();  // warm-up
        // Queued before counting starts, so the first counted block has 50 changes to apply, each
        // different from the one before.
        for (int i = 0; i < 50; ++i) {
            host.wrapper->set_parameter_normalized(host.params.level, (i % 10) / 10.0f);
        }
        // The counter is cleared before the flag goes up, and the flag goes down before the thread
        // ends, so thread start and end stay out of the count.
        g_allocations = 0;
        g_count_allocations = true;
        for (int i = 0; i < 10; ++i)
            host.block();
        g_count_allocations = false;
    });
    audio.join();
    EXPECT_EQ(g_allocations, 0);
}

}  // namespace
