/*
 * Keeps snapshots on an undo and a redo list around one current state. A change opens a group by
 * saving current, which stays at the state before the change until close_group replaces it. Taking
 * a target only shifts the lists; applied must follow to make that target current.
 */
#include "editor_kit/undo_history.h"

namespace editor_kit {

bool UndoHistory::record_change(KitTime t) {
    if (t < suppress_until) return false;
    if (!group_open) {
        push_undo(current);
        redo_list.clear();
        group_open = true;
    }
    last_change = t;
    return true;
}

bool UndoHistory::group_idle(KitTime now) const {
    if (!group_open) return false;
    const auto elapsed = now > last_change ? now - last_change : KitTime::duration::zero();
    return elapsed >= group_gap;
}

void UndoHistory::close_group(fw::SavedState after) {
    current = std::move(after);
    group_open = false;
}

std::optional<fw::SavedState> UndoHistory::take_undo_target() {
    if (undo_list.empty()) return std::nullopt;
    fw::SavedState target = std::move(undo_list.back());
    undo_list.pop_back();
    // A copy, since current must stay valid until applied replaces it.
    redo_list.push_back(current);
    return target;
}

std::optional<fw::SavedState> UndoHistory::take_redo_target() {
    if (group_open || redo_list.empty()) return std::nullopt;
    fw::SavedState target = std::move(redo_list.back());
    redo_list.pop_back();
    push_undo(current);
    return target;
}

void UndoHistory::applied(fw::SavedState state, KitTime now) {
    current = std::move(state);
    group_open = false;
    suppress_until = now + suppress_after_apply;
}

void UndoHistory::loaded(fw::SavedState before, fw::SavedState state, KitTime now) {
    // With a group open, current lacks its changes, so the caller supplies the state to return to.
    push_undo(std::move(before));
    redo_list.clear();
    applied(std::move(state), now);
}

void UndoHistory::push_undo(fw::SavedState state) {
    undo_list.push_back(std::move(state));
    if (undo_list.size() > max_steps) undo_list.pop_front();
}

}  // namespace editor_kit
