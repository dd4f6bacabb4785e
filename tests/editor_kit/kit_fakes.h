// Fakes for the kit's headless tests: a plugin context over a real parameter set, a clock that
// moves only when told, and a recorder in place of the window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor_kit/editor_kit.h"
#include "editor_kit/kit_state.h"
#include "editor_kit/kit_ui_port.h"
#include "framework/editor_context.h"
#include "plugin/src/params/synth_params.h"

namespace kit_fakes {

using namespace std::chrono_literals;

// Applies changes to the parameter set at once, as the plugin would after its next block.
class FakeContext : public fw::EditorContext {
  public:
    explicit FakeContext(std::shared_ptr<SynthParams> params)
        : params_(std::move(params)), lookup_(build_param_list(*params_)) {}

    void begin_set_parameter(const fw::ParamRef& p) override { calls.push_back("begin " + id(p)); }
    void set_parameter_normalized(const fw::ParamRef& p, float v) override {
        calls.push_back("set " + id(p));
        sent.push_back({id(p), 0, v});
        p.set_normalized(v);
        if (on_set) on_set(id(p), p.normalized_value());
    }
    void end_set_parameter(const fw::ParamRef& p) override { calls.push_back("end " + id(p)); }
    fw::SavedState get_state() override {
        ++get_state_calls;
        return fw::capture_state(lookup_.entries(), "0.4.1");
    }
    bool set_state(const fw::SavedState& state) override {
        restored.push_back(state);
        fw::restore_state(lookup_.entries(), state);
        return true;
    }

    std::vector<std::string> calls;
    std::vector<editor_kit::ParamChange> sent;
    std::vector<fw::SavedState> restored;
    int get_state_calls = 0;
    // Runs inside every set, like a host that reports the change right away.
    std::function<void(const std::string&, float)> on_set;

  private:
    std::string id(const fw::ParamRef& p) const {
        const std::string* s = lookup_.id_of(p);
        return s ? *s : "?";
    }
    std::shared_ptr<SynthParams> params_;
    fw::ParamLookup lookup_;
};

struct FakeClock {
    std::shared_ptr<editor_kit::KitTime> now =
        std::make_shared<editor_kit::KitTime>(editor_kit::KitTime{} + 1000s);
    editor_kit::KitClock clock() const {
        return [t = now] { return *t; };
    }
    void advance(std::chrono::milliseconds d) const { *now += d; }
};

struct RecordingUi : editor_kit::KitUiPort {
    void update_param(std::string id, float value, editor_kit::ValueOrigin origin) override {
        updates.push_back({id, 0, value});
        update_origins.push_back(origin);
    }
    void update_params(std::vector<editor_kit::ParamChange> c,
                       editor_kit::ValueOrigin origin) override {
        update_lists.push_back(std::move(c));
        list_origins.push_back(origin);
    }
    void set_preset_list(std::vector<std::string> names,
                         std::optional<std::string> current) override {
        preset_lists.push_back(std::move(names));
        currents.push_back(std::move(current));
    }
    void refresh_all_params() override { ++refreshes; }
    void refresh_all_params_later() override { ++later_refreshes; }

    std::vector<editor_kit::ParamChange> updates;
    std::vector<editor_kit::ValueOrigin> update_origins;
    std::vector<std::vector<editor_kit::ParamChange>> update_lists;
    std::vector<editor_kit::ValueOrigin> list_origins;
    std::vector<std::vector<std::string>> preset_lists;
    std::vector<std::optional<std::string>> currents;
    int refreshes = 0;
    int later_refreshes = 0;
};

// A kit state over a fresh parameter set, with the fakes above.
struct Kit {
    std::shared_ptr<SynthParams> params = std::make_shared<SynthParams>();
    std::shared_ptr<FakeContext> context = std::make_shared<FakeContext>(params);
    FakeClock clock;
    std::shared_ptr<RecordingUi> ui = std::make_shared<RecordingUi>();
    editor_kit::KitEditorState state;

    explicit Kit(PresetBank bank = {}) {
        state = editor_kit::KitEditorState::create(
            editor_kit::KitStateSetup{context->get_state(), context, params, std::move(bank),
                                      clock.clock()},
            ui);
        context->get_state_calls = 0;
    }
    editor_kit::KitEditorStateData& d() const { return *state.data(); }
    editor_kit::UndoHistory& history() const { return d().history; }

    // A knob turn as the window reports it, applied by one pump pass.
    void turn(const std::string& id, float value) const {
        d().param_queue->append({id, 0, value});
        state.pump();
    }
    void undo() const {
        d().history_commands->append(editor_kit::undo_command);
        state.pump();
    }
    void redo() const {
        d().history_commands->append(editor_kit::redo_command);
        state.pump();
    }
    // One pump pass with the command, and the file work of a save it made.
    void preset(editor_kit::PresetCommand c) const {
        d().preset_commands->append(std::move(c));
        state.pump();
        settle();
    }
    // Until the bank writer has tried every save handed to it (a bound no working save reaches).
    void settle() const {
        if (!state.wait_for_bank_writer(std::chrono::seconds(60)))
            ADD_FAILURE() << "the bank writer did not come back";
    }
    bool highlighted(const std::string& id) const { return d().recent_changes->times.contains(id); }
};

}  // namespace kit_fakes
