/*
 * Turns on-screen key presses and releases into events, each appended while holding the queue's
 * mutex.
 */
#include "plugin/src/editor/key_input.h"

#include <algorithm>
#include <cstdint>

namespace {

void append(KeyEventQueue& queue, KeyEvent event) {
    std::lock_guard lock(queue.mutex);
    queue.events.push_back(event);
}

// Clamping comes before the narrowing cast, so 300 gives 127, not a wrapped 44.
std::uint8_t clamp_note(int note) {
    return static_cast<std::uint8_t>(std::clamp(note, 0, 127));
}

}  // namespace

void on_note_on(KeyEventQueue& queue, int note, float velocity) {
    append(queue, KeyEvent{0, clamp_note(note), velocity});
}

void on_note_off(KeyEventQueue& queue, int note) {
    append(queue, KeyEvent{1, clamp_note(note), 0.0f});
}
