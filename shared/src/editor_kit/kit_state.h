// The records behind KitEditorState, one mutex each. Lock rules: queue mutexes are held only to
// append or take the whole list; the bank mutex may be held across a batch of preset commands and
// then the current-preset and echo mutexes are taken inside it; the bank writer holds it only to
// read or change the bank (never while it waits for the folder's lock or writes the file) and
// then takes the current-preset mutex inside it; the history mutex is taken alone and never
// across a call into the context; a change notice takes the echo map, the recent-changes map and
// the history one after the other.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "editor_kit/bank_writer.h"
#include "editor_kit/editor_kit.h"
#include "editor_kit/kit_records.h"
#include "editor_kit/kit_ui_port.h"
#include "editor_kit/undo_history.h"
#include "framework/param_list.h"

namespace editor_kit {

// Values kept per id while the host has not reported them; a host that never reports (or drops
// reports) leaves no more than these behind.
inline constexpr std::size_t max_echoes_per_id = 64;

// A value the editor sent: for a control the user moved, or for a preset it loaded.
struct SentValue {
    float value = 0.0f;
    bool by_control = false;

    friend bool operator==(const SentValue&, const SentValue&) = default;
};

// The values the editor sent per id that the host has not reported yet, oldest first. A report
// that matches one of them is its echo; it uses up that entry and the older ones, since the host
// reports in order (or only the latest of several).
struct EchoValues {
    std::mutex mutex;
    std::unordered_map<std::string, std::deque<SentValue>> values;
};

struct KitEditorStateData {
    fw::SavedState init_state;
    std::shared_ptr<fw::EditorContext> context;
    std::shared_ptr<SynthParams> params;
    fw::ParamList param_list;  // references into *params
    KitClock clock;
    std::shared_ptr<KitUiPort> ui;
    // Set when the editor's handle is released: from then on the pump leaves the context alone,
    // since the host goes on to tear the plugin down while the pump thread lives on.
    std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);

    std::shared_ptr<ParamQueue> param_queue = std::make_shared<ParamQueue>();
    std::shared_ptr<RecentChanges> recent_changes = std::make_shared<RecentChanges>();
    EchoValues echo_values;
    std::mutex bank_mutex;
    PresetBank bank;
    std::shared_ptr<PresetQueue> preset_commands = std::make_shared<PresetQueue>();
    std::shared_ptr<HistoryQueue> history_commands = std::make_shared<HistoryQueue>();
    std::mutex history_mutex;
    UndoHistory history;
    std::mutex current_preset_mutex;
    std::string current_preset{init_preset_name};
    // Last: its thread uses the records above until it is stopped.
    BankWriter writer{*this};

    KitEditorStateData(KitStateSetup setup, std::shared_ptr<KitUiPort> ui_port);
};

}  // namespace editor_kit
