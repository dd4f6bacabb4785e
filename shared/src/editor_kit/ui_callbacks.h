// The handlers of the window's thirteen callbacks. Ten only append a record to a queue that
// another thread drains (the pump, or the audio thread for keys); the other three act on the
// window at once: the A/B slot, the 60 ms keyboard refresh and the 16 ms highlight pass.
#pragma once

#include <memory>
#include <string>

#include "editor_kit/kit_records.h"
#include "plugin/src/editor/editor_shared.h"

class MainWindow;

namespace editor_kit {

// The shared queues and map the handlers hold.
struct KitQueues {
    std::shared_ptr<ParamQueue> params;
    std::shared_ptr<PresetQueue> presets;
    std::shared_ptr<HistoryQueue> history;
    std::shared_ptr<RecentChanges> recent_changes;
};

inline constexpr std::chrono::milliseconds highlight_time{400};

// [UI thread] Lights each recently changed parameter while its change is under 400 ms old
// (a time after `now` counts as 0 ms) and clears it afterwards; the map is only read.
void highlight_pass(MainWindow& window, RecentChanges& recent, KitTime now);

// [UI thread] Installs all thirteen handlers, replacing earlier ones. The handlers that touch
// the window hold a weak handle and do nothing off the UI thread or once the window is gone.
void install_ui_callbacks(MainWindow& window, const KitQueues& queues,
                          std::shared_ptr<EditorShared> shared, KitClock clock);

}  // namespace editor_kit
