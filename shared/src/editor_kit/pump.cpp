// The editor pump: the one place where the window's queued intents are carried out.
#include "editor_kit/kit_state.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "editor_kit/param_dispatch.h"

namespace editor_kit {

namespace {

void record_echo(EchoValues& echo, const std::string& id, SentValue value) {
    std::lock_guard lock(echo.mutex);
    std::deque<SentValue>& sent = echo.values[id];
    sent.push_back(value);
    if (sent.size() > max_echoes_per_id) sent.pop_front();
}

void close_idle_group(KitEditorStateData& d) {
    {
        std::lock_guard lock(d.history_mutex);
        if (!d.history.group_idle(d.clock())) return;
    }
    fw::SavedState state = d.context->get_state();
    std::lock_guard lock(d.history_mutex);
    // A change may have arrived while the state was read: then the group stays open.
    if (d.history.group_idle(d.clock())) d.history.close_group(std::move(state));
}

void apply_param_queue(KitEditorStateData& d) {
    std::vector<ParamChange> changes = d.param_queue->take_all();
    if (changes.empty()) return;
    for (const ParamChange& c : changes) {
        record_echo(d.echo_values, c.id, SentValue{c.value, true});
        set_param_by_id(*d.context, d.param_list, c.id, c.value);
    }
    d.ui->update_params(std::move(changes), ValueOrigin::own);
}

void set_current_preset(KitEditorStateData& d, const std::string& name) {
    std::lock_guard lock(d.current_preset_mutex);
    d.current_preset = name;
}

}  // namespace

void KitEditorState::apply_param_by_id(const std::string& id, float value) const {
    record_echo(data_->echo_values, id, SentValue{value, false});
    set_param_by_id(*data_->context, data_->param_list, id, value);
}

void KitEditorState::apply_factory_preset(std::span<const FactoryParam> params) const {
    std::vector<ParamChange> shown;
    shown.reserve(params.size());
    for (const FactoryParam& p : params) {
        const std::string id(p.id);
        apply_param_by_id(id, p.value);
        shown.push_back(ParamChange{id, p.index, p.value});
    }
    data_->ui->update_params(std::move(shown), ValueOrigin::outside);
}

namespace {

// One undo or redo command. Undo first closes an open group, so its changes are one step.
void run_history_command(const KitEditorState& self, KitEditorStateData& d,
                         HistoryCommand command) {
    std::optional<fw::SavedState> target;
    if (command == undo_command) {
        bool open = false;
        {
            std::lock_guard lock(d.history_mutex);
            open = d.history.group_open;
        }
        if (open) {
            fw::SavedState state = d.context->get_state();
            std::lock_guard lock(d.history_mutex);
            d.history.close_group(std::move(state));
        }
        std::lock_guard lock(d.history_mutex);
        target = d.history.take_undo_target();
    } else {
        std::lock_guard lock(d.history_mutex);
        target = d.history.take_redo_target();
    }
    if (target) self.apply_history_state(std::move(*target));
}

// i + delta wrapped into 0 .. n - 1 in both directions.
std::size_t wrapped_index(std::size_t i, std::int32_t delta, std::size_t n) {
    const auto size = static_cast<std::int64_t>(n);
    return static_cast<std::size_t>(((static_cast<std::int64_t>(i) + delta) % size + size) % size);
}

// One batch of preset commands, run with the bank locked.
class PresetPass {
  public:
    PresetPass(const KitEditorState& self, KitEditorStateData& d) : self_(self), d_(d) {}

    void run(const PresetCommand& command) {
        if (const auto* c = std::get_if<LoadPreset>(&command)) {
            if (load(c->name)) took_effect(c->name);
        } else if (const auto* c = std::get_if<SaveAsPreset>(&command)) {
            save_as(c->name);
        } else if (const auto* c = std::get_if<StepPreset>(&command)) {
            step(c->delta);
        }
    }
    std::optional<std::string> reported;
    bool refresh = false;
    bool saved = false;
    std::vector<std::pair<fw::SavedState, fw::SavedState>> loads;  // (before, loaded)

  private:
    // Factory presets first, then the initial entry, then the user bank; false when none matches.
    bool load(const std::string& name) {
        if (const FactoryPreset* factory = find_factory_preset(name)) {
            self_.apply_factory_preset(factory->params);
            return true;
        }
        if (name == init_preset_name) {
            restore(d_.init_state);
            return true;
        }
        for (const Preset& p : d_.bank.presets)
            if (p.name == name) {
                restore(p.state);
                return true;
            }
        return false;
    }

    // The load becomes an undo step once the bank is unlocked (the history lock is taken alone).
    void restore(const fw::SavedState& state) {
        fw::SavedState before = d_.context->get_state();
        d_.context->set_state(state);
        loads.emplace_back(std::move(before), state);
    }

    // Stored in the bank at once, as the window shows it; the bank writer takes it to the file
    // after the pass, and picks a default name anew should another editor's save have taken it.
    void save_as(std::string_view typed) {
        fw::SavedState state = d_.context->get_state();
        std::string name(trim_unicode(typed));
        // The initial entry and the factory names stay the program's own.
        if (name.empty() || name == init_preset_name || find_factory_preset(name))
            name = d_.bank.save_under_default_name(std::move(state));
        else
            d_.bank.save_preset(name, std::move(state));
        saved = true;
        took_effect(name);
    }

    void step(std::int32_t delta) {
        const std::vector<std::string> names = preset_browser_names(d_.bank);
        if (names.empty()) return;
        std::string current;
        {
            std::lock_guard lock(d_.current_preset_mutex);
            current = d_.current_preset;
        }
        const auto found = std::find(names.begin(), names.end(), current);
        const std::size_t i = found == names.end() ? 0 : std::size_t(found - names.begin());
        const std::string& target = names[wrapped_index(i, delta, names.size())];
        load(target);
        took_effect(target);
    }

    void took_effect(const std::string& name) {
        set_current_preset(d_, name);
        reported = name;
        refresh = true;
    }

    const KitEditorState& self_;
    KitEditorStateData& d_;
};

}  // namespace

void KitEditorState::pump() const {
    KitEditorStateData& d = *data_;
    if (d.closed->load(std::memory_order_acquire)) return;
    close_idle_group(d);
    apply_param_queue(d);
    for (const HistoryCommand command : d.history_commands->take_all())
        run_history_command(*this, d, command);

    const std::vector<PresetCommand> commands = d.preset_commands->take_all();
    if (commands.empty()) return;
    std::unique_lock bank_lock(d.bank_mutex);
    PresetPass pass(*this, d);
    for (const PresetCommand& command : commands)
        pass.run(command);
    // Posted before the bank writer may post a list it took in from another editor's file.
    d.ui->set_preset_list(preset_browser_names(d.bank), std::move(pass.reported));
    bank_lock.unlock();
    if (pass.saved) d.writer.request();
    if (!pass.loads.empty()) {
        std::lock_guard lock(d.history_mutex);
        for (auto& [before, loaded] : pass.loads)
            d.history.loaded(std::move(before), std::move(loaded), d.clock());
    }
    if (pass.refresh) d.ui->refresh_all_params_later();
}

}  // namespace editor_kit
