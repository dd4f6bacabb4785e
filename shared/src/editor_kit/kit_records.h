// The records that the window's handlers queue for the editor pump, the queue that carries them,
// and the kit's clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace editor_kit {

using KitTime = std::chrono::steady_clock::time_point;
// [any thread] The monotonic clock of the kit; tests put a fake one in its place.
using KitClock = std::function<KitTime()>;
KitClock steady_kit_clock();

// A reported value within this of one the editor sent is that value coming back.
inline constexpr float echo_tolerance = 0.0001f;

// One parameter change from the window: id, index (0 from every control), normalized value.
struct ParamChange {
    std::string id;
    std::int32_t index = 0;
    float value = 0.0f;

    friend bool operator==(const ParamChange&, const ParamChange&) = default;
};

struct LoadPreset {
    std::string name;
    friend bool operator==(const LoadPreset&, const LoadPreset&) = default;
};
struct SaveAsPreset {
    std::string name;  // exactly as typed; the pump trims it
    friend bool operator==(const SaveAsPreset&, const SaveAsPreset&) = default;
};
struct StepPreset {
    std::int32_t delta = 0;
    friend bool operator==(const StepPreset&, const StepPreset&) = default;
};
using PresetCommand = std::variant<LoadPreset, SaveAsPreset, StepPreset>;

// 0 undo; every other byte is redo.
using HistoryCommand = std::uint8_t;
inline constexpr HistoryCommand undo_command = 0;
inline constexpr HistoryCommand redo_command = 1;

// An unbounded list behind its own mutex, held only to append or to take the whole list.
template <class T>
class LockedList {
  public:
    // [any thread]
    void append(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    // [any thread] The whole list in append order; an empty one is left behind.
    std::vector<T> take_all() {
        std::vector<T> out;
        std::lock_guard lock(mutex_);
        out.swap(items_);
        return out;
    }

  private:
    std::mutex mutex_;
    std::vector<T> items_;
};

using ParamQueue = LockedList<ParamChange>;
using PresetQueue = LockedList<PresetCommand>;
using HistoryQueue = LockedList<HistoryCommand>;

// Parameter id to the time of its last change from outside the editor (highlight).
struct RecentChanges {
    std::mutex mutex;
    std::unordered_map<std::string, KitTime> times;
};

}  // namespace editor_kit
