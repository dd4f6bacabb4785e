// Placeholder until the UI thread and window bridge exist: the editor cannot be opened, so the
// host runs headless.
#include "editor_kit/editor_kit.h"

namespace editor_kit {

void KitEditorState::param_value_changed(const std::string&, float) const {}
void KitEditorState::param_values_changed() const {}
EditorHandle::~EditorHandle() = default;

std::expected<SpawnedEditor, KitEditorError> spawn_editor(std::shared_ptr<SynthParams>,
                                                          std::shared_ptr<EditorShared>,
                                                          std::shared_ptr<fw::EditorContext>) {
    return std::unexpected(KitEditorError{"UI thread failed to start"});
}

void wait_until_closed(EditorHandle) {}

}  // namespace editor_kit
