// The editor kit: opens the synth's window on a UI thread of its own and connects it to the
// plugin through the host's EditorContext.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "framework/editor_context.h"
#include "plugin/src/editor/editor_shared.h"

struct SynthParams;

struct KitEditorError {
    std::string message;
};

namespace editor_kit {

struct KitEditorStateData;  // the bundle of shared handles (defined by the kit)

// The kit's shared state; copies share everything. The host feeds it the change notices.
class KitEditorState {
public:
    KitEditorState() = default;
    explicit KitEditorState(std::shared_ptr<KitEditorStateData> data) : data_(std::move(data)) {}
    // [main thread] One parameter changed to the given normalized value.
    void param_value_changed(const std::string& id, float normalized) const;
    // [main thread] Every parameter may have changed (after a restored state).
    void param_values_changed() const;
    const std::shared_ptr<KitEditorStateData>& data() const { return data_; }

private:
    std::shared_ptr<KitEditorStateData> data_;
};

struct EditorHandleData;

// The receiving end of the window's close notices and the editor's id.
class EditorHandle {
public:
    EditorHandle() = default;
    explicit EditorHandle(std::shared_ptr<EditorHandleData> data) : data_(std::move(data)) {}
    EditorHandle(EditorHandle&&) noexcept = default;
    EditorHandle& operator=(EditorHandle&&) noexcept = default;
    ~EditorHandle();  // close_editor_handle when it was not waited on
    const std::shared_ptr<EditorHandleData>& data() const { return data_; }

private:
    std::shared_ptr<EditorHandleData> data_;
};

struct SpawnedEditor {
    EditorHandle handle;
    KitEditorState state;
};

// [main thread] Opens the window; returns once the UI thread reported it or failed.
std::expected<SpawnedEditor, KitEditorError> spawn_editor(
    std::shared_ptr<SynthParams> params, std::shared_ptr<EditorShared> shared,
    std::shared_ptr<fw::EditorContext> context);

// [main thread] Blocks until the window asks to close; then hides and drops it on the UI thread.
void wait_until_closed(EditorHandle handle);

}  // namespace editor_kit
