// UndoHistory: the editor's undo record. Outside changes that arrive less than 600 ms apart form
// one group, which is one undo step: the snapshot taken when the group opened is the state before
// all of its changes. The undo list keeps the 64 most recent steps. After a state from the
// history is applied, changes are not recorded for 250 ms, so the restore's own change reports
// do not become a new step. [any thread] The caller holds the history's mutex around every
// call.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "editor_kit/kit_records.h"
#include "framework/saved_state.h"

namespace editor_kit {

struct UndoHistory {
    static constexpr std::size_t max_steps = 64;
    static constexpr std::chrono::milliseconds group_gap{600};
    static constexpr std::chrono::milliseconds suppress_after_apply{250};

    fw::SavedState current;
    std::deque<fw::SavedState> undo_list;   // oldest first
    std::vector<fw::SavedState> redo_list;  // most recent last
    KitTime last_change;
    KitTime suppress_until;
    bool group_open = false;

    UndoHistory(fw::SavedState initial, KitTime opened)
        : current(std::move(initial)), last_change(opened), suppress_until(opened) {}

    // A change at t: before suppress_until nothing happens (false). Otherwise a closed group
    // opens (snapshot of current, redo list emptied), and t becomes the last change.
    bool record_change(KitTime t);
    // The open group's last change is 600 ms or more before now (a future time counts as 0).
    bool group_idle(KitTime now) const;
    // The state after the group's changes becomes current.
    void close_group(fw::SavedState after);
    // Undo: the last snapshot, with current moved onto the redo list; nothing when empty.
    std::optional<fw::SavedState> take_undo_target();
    // Redo: only while no group is open; the last redo entry, with current moved onto the undo
    // list (oldest dropped beyond 64).
    std::optional<fw::SavedState> take_redo_target();
    // A state from the history became the present one: group closed, recording paused.
    void applied(fw::SavedState state, KitTime now);
    // The user loaded a saved state (a user preset or the initial entry): one step of its own,
    // so undo returns to `before` (the state just before the load, an open group's changes
    // included) and redo to `loaded`. Recording pauses as after an undo.
    void loaded(fw::SavedState before, fw::SavedState loaded, KitTime now);

  private:
    void push_undo(fw::SavedState state);
};

}  // namespace editor_kit
