// Building the kit's state, and the plugin's change notices with the undo bookkeeping they feed.
#include "editor_kit/kit_state.h"

#include <algorithm>
#include <cmath>

#include "plugin/src/params/synth_params.h"

namespace editor_kit {

namespace {

// Until the window exists nothing is shown.
class NoUiPort final : public KitUiPort {
  public:
    void update_param(std::string, float, ValueOrigin) override {}
    void update_params(std::vector<ParamChange>, ValueOrigin) override {}
    void set_preset_list(std::vector<std::string>, std::optional<std::string>) override {}
    void refresh_all_params() override {}
    void refresh_all_params_later() override {}
};

// What a report is to the editor.
struct Echo {
    bool matched = false;     // the echo of a value the editor sent
    bool superseded = false;  // ... while a newer one is still on its way
    bool by_control = false;  // ... which a control sent
    float sent = 0.0f;        // ... as the editor sent it
};

// An echo entry of `id` matches `value` (NaN never does): it and the older ones are used up.
Echo take_echo(EchoValues& echo, const std::string& id, float value) {
    std::lock_guard lock(echo.mutex);
    const auto it = echo.values.find(id);
    if (it == echo.values.end()) return {};
    std::deque<SentValue>& sent = it->second;
    const auto match = std::find_if(sent.begin(), sent.end(), [value](const SentValue& s) {
        return std::fabs(s.value - value) < echo_tolerance;
    });
    if (match == sent.end()) return {};
    const Echo found{true, match + 1 != sent.end(), match->by_control, match->value};
    sent.erase(sent.begin(), match + 1);
    if (sent.empty()) echo.values.erase(it);
    return found;
}

}  // namespace

KitClock steady_kit_clock() {
    return [] { return std::chrono::steady_clock::now(); };
}

KitEditorStateData::KitEditorStateData(KitStateSetup setup, std::shared_ptr<KitUiPort> ui_port)
    : init_state(std::move(setup.init_state)),
      context(std::move(setup.context)),
      params(std::move(setup.params)),
      param_list(params ? build_param_list(*params) : fw::ParamList{}),
      clock(setup.clock ? std::move(setup.clock) : steady_kit_clock()),
      ui(ui_port ? std::move(ui_port) : std::make_shared<NoUiPort>()),
      bank(std::move(setup.bank)),
      history(init_state, clock()) {}

KitEditorState KitEditorState::create(KitStateSetup setup, std::shared_ptr<KitUiPort> ui) {
    return KitEditorState(std::make_shared<KitEditorStateData>(std::move(setup), std::move(ui)));
}

void KitEditorState::set_ui(std::shared_ptr<KitUiPort> ui) const {
    if (ui) data_->ui = std::move(ui);
}

void KitEditorState::param_value_changed(const std::string& id, float normalized) const {
    if (!data_) return;
    KitEditorStateData& d = *data_;
    // The echo of the editor's own change lights nothing, but it is still what the user did, so
    // it opens or extends the undo group like any other change.
    const Echo echo = take_echo(d.echo_values, id, normalized);
    if (!echo.matched) {
        std::lock_guard lock(d.recent_changes->mutex);
        d.recent_changes->times[id] = d.clock();
    }
    const KitTime now = d.clock();
    {
        std::lock_guard lock(d.history_mutex);
        d.history.record_change(now);
    }
    // A value that a newer one sent after it will replace would only put the control back; a
    // control's own value may have been overtaken in the window since it was sent.
    if (echo.superseded) return;
    // A control's echo gives back what it sent: the parameter's float round trip (plain value
    // and back) can move a value such as 0.5 an ulp down, which a read-out rounding a half
    // would show a step lower.
    if (echo.by_control) {
        d.ui->update_param(id, echo.sent, ValueOrigin::own);
        return;
    }
    d.ui->update_param(id, normalized, ValueOrigin::outside);
}

void KitEditorState::param_values_changed() const {
    if (!data_) return;
    data_->ui->refresh_all_params();
    data_->ui->refresh_all_params_later();
}

bool KitEditorState::wait_for_bank_writer(std::chrono::milliseconds bound) const {
    return data_->writer.wait_idle(bound);
}

void KitEditorState::finish_saves(std::chrono::milliseconds limit) const {
    data_->writer.finish(limit);
}

void KitEditorState::apply_history_state(fw::SavedState state) const {
    KitEditorStateData& d = *data_;
    {
        std::lock_guard lock(d.history_mutex);
        d.history.applied(state, d.clock());
    }
    d.context->set_state(state);
    param_values_changed();
}

}  // namespace editor_kit
