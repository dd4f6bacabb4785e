// The cells the plugin shares with its editor: the sounding-voice count, the held keys and the
// on-screen keyboard's key events. Allocated once by the plugin and never replaced.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct KeyEvent {
    std::uint8_t kind = 0;  // 0 note on, 1 note off
    std::uint8_t note = 0;
    float velocity = 0.0f;
};

// Held note numbers without duplicates, in the order the keys went down.
class HeldNotes {
  public:
    HeldNotes() { notes_.reserve(128); }

    // [audio thread] Each takes the lock for one update.
    void add(std::uint8_t note) {
        std::lock_guard lock(mutex_);
        if (std::find(notes_.begin(), notes_.end(), note) == notes_.end()) notes_.push_back(note);
    }
    void remove(std::uint8_t note) {
        std::lock_guard lock(mutex_);
        std::erase(notes_, note);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        notes_.clear();
    }
    // [any thread] A copy taken under the lock; the caller works on it after the lock is released.
    std::vector<std::uint8_t> snapshot() const {
        std::lock_guard lock(mutex_);
        return notes_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> notes_;
};

// Key events queued by the editor; the audio thread takes the whole list with a try-lock.
struct KeyEventQueue {
    std::mutex mutex;
    std::vector<KeyEvent> events;
};

struct EditorShared {
    std::shared_ptr<std::atomic<std::uint32_t>> voice_count;
    std::shared_ptr<HeldNotes> held_notes;
    std::shared_ptr<KeyEventQueue> key_events;
};
