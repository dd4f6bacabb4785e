// The editor kit: opens the synth's window on a UI thread of its own and connects it to the
// plugin through the host's EditorContext.
//
// Pieces and data flow:
// - spawn_editor (main thread) builds the shared state, starts the UI thread (which owns the one
//   QGuiApplication and the window) and then the pump thread, and returns the state and a
//   handle that wait_until_closed blocks on until the window asks to close.
// - Window → plugin: the window's callbacks append to queues (ui_callbacks.h); every 16 ms the
//   pump (KitEditorState::pump) closes an idle undo group, sends the queued parameter changes
//   through the context (recording each as the expected echo first), runs undo/redo and the
//   preset commands, and posts what the window must show (KitUiPort). A save is stored in the
//   bank at once; its file work runs on the bank writer's thread (bank_writer.h), so that a wait
//   for another editor's lock or a large bank holds up nothing else.
//   Once the handle is released the pump leaves the context alone, and saves that did not reach
//   the file get a last try.
// - Plugin → window: the host calls param_value_changed / param_values_changed; an echo of the
//   editor's own change lights no highlight, an outside change is time-stamped for the 400 ms
//   highlight, and both feed the undo history (one gesture, one step); the value is posted on,
//   unless a newer value the editor sent is still to be reported, and a control's echo marked
//   as the window's own so that it cannot undo newer input of the user.
// - On-screen keys go straight to EditorShared's key-event queue for the audio thread.
// Other threads reach the window only through closures posted to the UI loop, each of which
// checks that it runs on the UI thread and that the window still exists.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <stop_token>
#include <string>

#include "editor_kit/kit_records.h"
#include "framework/editor_context.h"
#include "plugin/src/editor/editor_shared.h"
#include "presets/factory_presets.h"
#include "presets/preset_bank.h"

struct SynthParams;

struct KitEditorError {
    std::string message;
};

namespace editor_kit {

class KitUiPort;
struct KitEditorStateData;  // the bundle of shared records (kit_state.h)

// What a kit state is built from (spawn_editor fills it; tests build one with fakes).
struct KitStateSetup {
    fw::SavedState init_state;
    std::shared_ptr<fw::EditorContext> context;
    std::shared_ptr<SynthParams> params;
    PresetBank bank;
    KitClock clock = steady_kit_clock();
};

// The kit's shared state; copies share everything. The host feeds it the change notices.
class KitEditorState {
  public:
    KitEditorState() = default;
    explicit KitEditorState(std::shared_ptr<KitEditorStateData> data) : data_(std::move(data)) {}

    // [any thread] Fresh records: empty queues and maps, the history at init_state, the current
    // preset "Init Moskel Zorp". `ui` may be set later with set_ui, before the state is shared.
    static KitEditorState create(KitStateSetup setup, std::shared_ptr<KitUiPort> ui = nullptr);
    // [main thread] Before the state is shared with other threads.
    void set_ui(std::shared_ptr<KitUiPort> ui) const;

    // [any thread] The plugin now holds this normalized value for the parameter.
    void param_value_changed(const std::string& id, float normalized) const;
    // [any thread] Every parameter may have changed (after a restored state).
    void param_values_changed() const;

    // [pump thread] One pass: close an idle undo group, apply the queued parameter changes, run
    // undo and redo, run the preset commands.
    void pump() const;
    // [pump thread] Sets each entry in order and shows them all at once.
    void apply_factory_preset(std::span<const FactoryParam> params) const;
    // [pump thread] Sets one parameter, recording the echo first.
    void apply_param_by_id(const std::string& id, float value) const;
    // [pump thread] Makes a state from the history current and restores it.
    void apply_history_state(fw::SavedState state) const;
    // [any thread] Waits until the bank writer has tried every save handed to it so far; false
    // when `bound` passed first.
    bool wait_for_bank_writer(std::chrono::milliseconds bound) const;
    // [any thread] The last try for saves that did not reach the bank file (the editor closes,
    // the program quits): waits for the folder's lock no longer than `limit`, then logs one line
    // that names the presets still not in the file.
    void finish_saves(std::chrono::milliseconds limit) const;

    const std::shared_ptr<KitEditorStateData>& data() const { return data_; }

  private:
    std::shared_ptr<KitEditorStateData> data_;
};

struct EditorHandleData;

// The receiving end of the window's close notices and the editor's id. Releasing it asks the UI
// thread to hide and drop the window (when the UI loop still runs).
class EditorHandle {
  public:
    EditorHandle() = default;
    explicit EditorHandle(std::shared_ptr<EditorHandleData> data) : data_(std::move(data)) {}
    EditorHandle(EditorHandle&&) noexcept = default;
    EditorHandle& operator=(EditorHandle&&) noexcept;
    ~EditorHandle();  // close_editor_handle when it was not waited on
    // [any thread]
    std::uint64_t editor_id() const;
    const std::shared_ptr<EditorHandleData>& data() const { return data_; }

  private:
    std::shared_ptr<EditorHandleData> data_;
};

struct SpawnedEditor {
    EditorHandle handle;
    KitEditorState state;
};

// [main thread] Opens the window; returns once the UI thread reported it or failed, or with a
// failure after 10 s without a report, or once `stop` is requested. A window that comes after
// the spawn gave up is never shown.
std::expected<SpawnedEditor, KitEditorError> spawn_editor(
    std::shared_ptr<SynthParams> params, std::shared_ptr<EditorShared> shared,
    std::shared_ptr<fw::EditorContext> context, std::stop_token stop = {});

// How an editor ended.
enum class EditorEnd {
    closed,        // its window asked to close, or is gone
    display_lost,  // the toolkit lost the window's display and is ending the process
};

// [main thread] Blocks until the window asks to close (or is gone, or its display is lost); then
// has the UI thread hide and drop it.
EditorEnd wait_until_closed(EditorHandle handle);

// [any thread] Releases the handle: posts the removal of its window to the UI loop when that
// loop still runs, and gives the saves that did not reach the bank file their last try
// (KitEditorState::finish_saves, last_save_limit). EditorHandle's destructor calls it.
void close_editor_handle(EditorHandle& handle);

// How long the last try for unwritten saves waits for the folder's lock.
inline constexpr std::chrono::seconds last_save_limit{3};

// [any thread] The last try of every editor opened in this process (the program quits).
void finish_all_saves(std::chrono::milliseconds limit = last_save_limit);

}  // namespace editor_kit
