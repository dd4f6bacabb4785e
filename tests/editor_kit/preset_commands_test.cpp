// The pump's preset commands: load by name, step through the browser list with wrap-around, and
// SaveAs naming through the bank, written by the bank writer to a bank file in a temporary APPDATA.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "kit_fakes.h"
#include "presets/bank_file.h"

namespace {

using editor_kit::LoadPreset;
using editor_kit::SaveAsPreset;
using editor_kit::StepPreset;
using kit_fakes::Kit;

class PresetCommands : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::path(testing::TempDir()) /
               ("kit_presets_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ::setenv("APPDATA", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("APPDATA");
        std::filesystem::remove_all(dir_);
    }
    static PresetBank bank_with(std::initializer_list<const char*> names) {
        PresetBank bank;
        for (const char* n : names)
            bank.presets.push_back({n, fw::SavedState{"0.4.1", {}, {}}});
        return bank;
    }
    // The bank writer may change it (a default name another editor took meanwhile).
    static std::string current(const Kit& k) {
        const std::lock_guard hold(k.d().current_preset_mutex);
        return k.d().current_preset;
    }

    std::filesystem::path dir_;
};

TEST_F(PresetCommands, FactoryPresetIsSetParameterByParameterAndShownAtOnce) {
    Kit k;
    // A host that reports each change at once: the echo must already be recorded.
    k.context->on_set = [&k](const std::string& id, float v) {
        k.state.param_value_changed(id, v);
    };
    const FactoryPreset& preset = factory_bank()[3];
    k.preset(LoadPreset{std::string(preset.name)});

    EXPECT_EQ(k.context->sent.size(), preset.params.size());
    ASSERT_EQ(k.ui->update_lists.size(), 1u);
    EXPECT_EQ(k.ui->update_lists[0].size(), preset.params.size());
    // A load comes from outside the controls: it reaches them whatever they sent before.
    EXPECT_EQ(k.ui->list_origins, std::vector{editor_kit::ValueOrigin::outside});
    EXPECT_EQ(k.ui->update_origins,
              std::vector(preset.params.size(), editor_kit::ValueOrigin::outside));
    EXPECT_FALSE(k.highlighted("filter_cutoff"));
    EXPECT_FALSE(k.highlighted("output_level"));
    EXPECT_EQ(current(k), preset.name);
    EXPECT_EQ(k.ui->currents.back(), std::string(preset.name));
    EXPECT_EQ(k.ui->later_refreshes, 1);
    EXPECT_EQ(k.ui->refreshes, 0);
    EXPECT_TRUE(k.context->restored.empty());
}

TEST_F(PresetCommands, InitialEntryAndUserPresetsAreRestoredAsStates) {
    PresetBank bank = bank_with({"Mine"});
    bank.presets[0].state.params["noise"] = 0.75f;
    Kit k(bank);
    k.params->noise.set_normalized(0.2f);

    k.preset(LoadPreset{"Mine"});
    ASSERT_EQ(k.context->restored.size(), 1u);
    EXPECT_EQ(k.context->restored[0], bank.presets[0].state);
    EXPECT_EQ(current(k), "Mine");

    k.preset(LoadPreset{"Init Moskel Zorp"});
    ASSERT_EQ(k.context->restored.size(), 2u);
    EXPECT_EQ(k.context->restored[1], k.d().init_state);
    EXPECT_FLOAT_EQ(k.params->noise.normalized_value(), 0.0f);
    EXPECT_EQ(k.ui->later_refreshes, 2);
}

TEST_F(PresetCommands, UnknownNameChangesNothingButStillSendsTheList) {
    Kit k;
    k.preset(LoadPreset{"bass | sub profundo"});  // names compare byte for byte
    EXPECT_TRUE(k.context->sent.empty());
    EXPECT_TRUE(k.context->restored.empty());
    EXPECT_EQ(current(k), "Init Moskel Zorp");
    ASSERT_EQ(k.ui->preset_lists.size(), 1u);
    EXPECT_EQ(k.ui->preset_lists[0].size(), 36u);
    EXPECT_EQ(k.ui->currents[0], std::nullopt);
    EXPECT_EQ(k.ui->later_refreshes, 0);
}

TEST_F(PresetCommands, StepWrapsAroundTheBrowserList) {
    const std::vector<std::string> names = preset_browser_names(bank_with({"Mine"}));
    ASSERT_EQ(names.size(), 37u);
    struct Case {
        std::string from;
        int delta;
        std::string to;
    };
    const Case cases[] = {
        {"Init Moskel Zorp", -1, "Mine"},
        {"Mine", +1, "Init Moskel Zorp"},
        {"Init Moskel Zorp", 37, "Init Moskel Zorp"},
        {"Init Moskel Zorp", -75, "Mine"},  // -75 = -2 × 37 - 1
        {"gone", +1, names[1]},             // a name not in the list counts from the top
        {"gone", -1, "Mine"},
    };
    for (const Case& c : cases) {
        Kit k(bank_with({"Mine"}));
        k.d().current_preset = c.from;
        k.preset(StepPreset{c.delta});
        SCOPED_TRACE(c.from + " " + std::to_string(c.delta));
        EXPECT_EQ(current(k), c.to);
        EXPECT_EQ(k.ui->currents.back(), c.to);
        EXPECT_EQ(k.ui->later_refreshes, 1);
    }

    Kit k(bank_with({"Mine"}));
    k.d().preset_commands->append(StepPreset{1});
    k.d().preset_commands->append(StepPreset{1});
    k.state.pump();
    EXPECT_EQ(current(k), names[2]);
    EXPECT_EQ(k.ui->update_lists.size(), 2u);  // each step loaded its factory preset
    EXPECT_EQ(k.ui->preset_lists.size(), 1u);
}

TEST_F(PresetCommands, SaveAsNamesTheStateAndWritesTheBank) {
    const std::string factory(factory_bank()[0].name);
    struct Case {
        std::string typed;
        std::string stored;
    };
    const Case cases[] = {
        {"   ", "Preset 1"},
        {" Init Moskel Zorp ", "Preset 1"},
        {factory, "Preset 1"},
        {"\u00a0My Pad\t", "My Pad"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(preset_bank_path());  // each case saves into a new bank file
        Kit k;
        k.params->noise.set_normalized(0.25f);
        k.preset(SaveAsPreset{c.typed});
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(k.d().bank.names(), std::vector<std::string>{c.stored});
        EXPECT_EQ(k.d().bank.presets[0].state, k.context->get_state());
        EXPECT_EQ(current(k), c.stored);
        EXPECT_EQ(k.ui->currents.back(), c.stored);
        EXPECT_EQ(k.ui->preset_lists.back().back(), c.stored);
        EXPECT_EQ(PresetBank::load(preset_bank_path()).names(), std::vector<std::string>{c.stored});
    }
}

TEST_F(PresetCommands, SaveAsAnExistingNameReplacesItInPlaceAndDefaultsSkipTakenNames) {
    Kit k(bank_with({"Preset 1", "Lead", "Pad"}));
    k.params->noise.set_normalized(0.5f);
    k.preset(SaveAsPreset{"Lead"});
    EXPECT_EQ(k.d().bank.names(), (std::vector<std::string>{"Preset 1", "Lead", "Pad"}));
    EXPECT_EQ(k.d().bank.presets[1].state, k.context->get_state());

    k.preset(SaveAsPreset{""});
    EXPECT_EQ(k.d().bank.names(),
              (std::vector<std::string>{"Preset 1", "Lead", "Pad", "Preset 2"}));
    EXPECT_EQ(PresetBank::load(preset_bank_path()).names(), k.d().bank.names());
}

TEST_F(PresetCommands, FailedBankWriteIsReportedOnceAndKeepsThePresetInMemory) {
    // APPDATA names a plain file, so no folder and no bank file can be made under it.
    const std::filesystem::path blocker = dir_ / "not_a_folder";
    { std::ofstream(blocker) << "x"; }
    ::setenv("APPDATA", blocker.c_str(), 1);
    Kit k;
    testing::internal::CaptureStderr();
    k.preset(SaveAsPreset{"Pad"});
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("presets.json"), std::string::npos) << err;
    EXPECT_EQ(k.d().bank.names(), std::vector<std::string>{"Pad"});
    EXPECT_EQ(current(k), "Pad");
    EXPECT_EQ(k.ui->currents.back(), std::string("Pad"));

    // The next save that can write takes the kept preset along.
    ::setenv("APPDATA", dir_.c_str(), 1);
    k.preset(SaveAsPreset{"Lead"});
    EXPECT_EQ(PresetBank::load(preset_bank_path()).names(),
              (std::vector<std::string>{"Pad", "Lead"}));
}

TEST_F(PresetCommands, SaveMovesAFolderAtTheBankPathAside) {
    std::filesystem::create_directories(preset_bank_path());
    Kit k(PresetBank::load(preset_bank_path()));
    testing::internal::CaptureStderr();
    k.preset(SaveAsPreset{"Pad"});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kept it as"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::is_directory(preset_bank_path().string() + ".unreadable"));
    EXPECT_EQ(PresetBank::load(preset_bank_path()).names(), std::vector<std::string>{"Pad"});
}

// Two editors open on one bank file: each save keeps what the other saved, the later save of a
// name wins, and the browser lists the union.
TEST_F(PresetCommands, TwoEditorsSavingToOneFileKeepBothPresets) {
    Kit a(PresetBank::load(preset_bank_path()));
    Kit b(PresetBank::load(preset_bank_path()));
    b.params->noise.set_normalized(0.25f);
    b.preset(SaveAsPreset{"From B"});
    b.preset(SaveAsPreset{"Both"});
    b.preset(SaveAsPreset{""});
    a.params->noise.set_normalized(0.75f);
    a.preset(SaveAsPreset{"From A"});
    a.preset(SaveAsPreset{"Both"});
    a.preset(SaveAsPreset{""});  // "Preset 1" is B's: A takes the next free name

    const PresetBank file = PresetBank::load(preset_bank_path());
    const std::vector<std::string> names{"From B", "Both", "Preset 1", "From A", "Preset 2"};
    EXPECT_EQ(file.names(), names);
    EXPECT_EQ(file.presets[1].state, a.context->get_state());
    EXPECT_EQ(file.presets[0].state, b.context->get_state());
    EXPECT_EQ(std::vector<std::string>(a.ui->preset_lists.back().end() - 5,
                                       a.ui->preset_lists.back().end()),
              names);

    // Both save under a default name while this test holds the folder's lock: both pumps go on
    // at once while their saves wait, then the saves take their turns and each takes a name of
    // its own. B picked "Preset 2", which A's file holds: B shows the name it got instead.
    const int folder = ::open(preset_bank_path().parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    for (Kit* k : {&a, &b}) {
        k->d().preset_commands->append(SaveAsPreset{""});
        k->state.pump();
        EXPECT_FALSE(k->state.wait_for_bank_writer(std::chrono::milliseconds(0)));
    }
    EXPECT_EQ(current(b), "Preset 2");
    ::close(folder);
    a.settle();
    b.settle();
    const PresetBank after = PresetBank::load(preset_bank_path());
    ASSERT_EQ(after.presets.size(), names.size() + 2);
    EXPECT_EQ(after.presets[5].name, "Preset 3");
    EXPECT_EQ(after.presets[6].name, "Preset 4");
    EXPECT_NE(current(b), "Preset 2");
    EXPECT_EQ(b.ui->currents.back(), current(b));
    const auto& b_saved = after.presets[current(b) == "Preset 3" ? 5 : 6];
    EXPECT_EQ(b_saved.name, current(b));
    EXPECT_EQ(b_saved.state, b.context->get_state());
    EXPECT_NE(after.presets[5].state, after.presets[6].state);  // one of each editor
}

// Holds the bank folder's lock, as another editor in the middle of its save would.
class FolderHeld {
  public:
    FolderHeld() {
        std::filesystem::create_directories(preset_bank_path().parent_path());
        fd_ = ::open(preset_bank_path().parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
    }
    ~FolderHeld() { let_go(); }
    bool held() const { return held_; }
    void let_go() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    bool held_ = false;
};

// Shortens the wait for the folder's lock for one scope: only for a save meant to give up.
class LockWaitLimit {
  public:
    explicit LockWaitLimit(std::chrono::milliseconds limit) {
        bank_file::set_lock_wait_limit(limit);
    }
    ~LockWaitLimit() { bank_file::set_lock_wait_limit(std::chrono::seconds(30)); }
};

std::vector<std::string> names_in_file() {
    return PresetBank::load(preset_bank_path()).names();
}

// While a save waits for the folder's lock, the pump goes on: a knob turn, a preset step and an
// undo each take effect in the next pass. The save shows at once and reaches the file once the
// lock is free.
TEST_F(PresetCommands, SaveWaitingForTheLockHoldsUpNothingElse) {
    Kit k(bank_with({"Mine"}));
    FolderHeld other_editor;
    ASSERT_TRUE(other_editor.held());
    k.d().preset_commands->append(SaveAsPreset{"Held"});
    k.state.pump();
    EXPECT_EQ(current(k), "Held");
    EXPECT_EQ(k.ui->currents.back(), std::string("Held"));
    EXPECT_EQ(k.ui->preset_lists.back().back(), "Held");

    k.turn("noise", 0.6f);
    EXPECT_FLOAT_EQ(k.params->noise.normalized_value(), 0.6f);
    ASSERT_FALSE(k.ui->update_lists.empty());
    EXPECT_EQ(k.ui->update_lists.back().back().id, "noise");
    k.d().preset_commands->append(StepPreset{+1});  // from the last entry round to the first
    k.state.pump();
    EXPECT_EQ(current(k), "Init Moskel Zorp");
    ASSERT_EQ(k.context->restored.size(), 1u);
    k.undo();
    EXPECT_EQ(k.context->restored.size(), 2u);
    EXPECT_FALSE(k.state.wait_for_bank_writer(std::chrono::milliseconds(0)));  // still waiting
    EXPECT_TRUE(names_in_file().empty());

    other_editor.let_go();
    k.settle();
    EXPECT_EQ(names_in_file(), (std::vector<std::string>{"Mine", "Held"}));
}

// A save that gave up stays pending and shown; the last try when the editor closes writes it once
// the other editor has let go. A lock still held then ends the try at its limit, with one line
// that names the presets that did not reach the file.
TEST_F(PresetCommands, SaveThatGaveUpReachesTheFileWhenTheEditorCloses) {
    Kit k;
    FolderHeld other_editor;
    ASSERT_TRUE(other_editor.held());
    {
        const LockWaitLimit limit(std::chrono::milliseconds(50));
        testing::internal::CaptureStderr();
        k.preset(SaveAsPreset{"Pad"});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("could not be written"), std::string::npos) << err;
    }
    EXPECT_EQ(current(k), "Pad");
    EXPECT_EQ(k.ui->currents.back(), std::string("Pad"));
    EXPECT_TRUE(names_in_file().empty());

    other_editor.let_go();
    testing::internal::CaptureStderr();
    // A bound no working save reaches; the editor's own close allows last_save_limit.
    k.state.finish_saves(std::chrono::seconds(60));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(names_in_file(), std::vector<std::string>{"Pad"});

    FolderHeld still_saving;
    ASSERT_TRUE(still_saving.held());
    {
        const LockWaitLimit limit(std::chrono::milliseconds(50));
        testing::internal::CaptureStderr();
        k.preset(SaveAsPreset{"Lead"});
        k.preset(SaveAsPreset{"Pad"});
        static_cast<void>(testing::internal::GetCapturedStderr());
    }
    testing::internal::CaptureStderr();
    k.state.finish_saves(std::chrono::milliseconds(100));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("(another save held the folder's lock for "), std::string::npos) << err;
    EXPECT_NE(err.find("): these presets did not reach the file: \"Lead\", \"Pad\"\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(names_in_file(), std::vector<std::string>{"Pad"});
}
}  // namespace

namespace {

// Loading a user preset or the initial entry is one undo step of its own: undo returns to what
// was sounding just before the load (a knob turned a moment earlier included), not further back.
TEST_F(PresetCommands, LoadingASavedStateIsOneUndoStep) {
    Kit k(bank_with({"Mine"}));
    k.context->on_set = [&k](const std::string& id, float v) {
        k.state.param_value_changed(id, v);
    };
    const fw::SavedState start = k.context->get_state();
    k.turn("noise", 0.4f);  // its group is still open when the load comes
    const fw::SavedState turned = k.context->get_state();

    k.preset(LoadPreset{"Mine"});
    const fw::SavedState loaded = k.d().bank.presets[0].state;
    EXPECT_FALSE(k.history().group_open);

    k.undo();
    ASSERT_EQ(k.context->restored.size(), 2u);
    EXPECT_EQ(k.context->restored.back(), turned);
    k.clock.advance(std::chrono::milliseconds(300));
    k.undo();
    EXPECT_EQ(k.context->restored.back(), start);
    k.redo();
    k.clock.advance(std::chrono::milliseconds(300));
    k.redo();
    EXPECT_EQ(k.context->restored.back(), loaded);
}

}  // namespace
