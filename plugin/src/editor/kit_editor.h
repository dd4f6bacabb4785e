// The editor object the plugin's editor factory returns: shared references only. The host opens
// the window through editor_kit::spawn_editor with these.
#pragma once

#include <memory>

#include "plugin/src/editor/editor_shared.h"

struct SynthParams;

struct KitEditor {
    std::shared_ptr<SynthParams> params;
    std::shared_ptr<EditorShared> shared;
};
