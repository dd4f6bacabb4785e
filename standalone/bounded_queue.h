// A bounded multi-producer, multi-consumer queue with a fixed number of slots, allocated once.
// A push onto a full queue fails at once; nothing waits and nothing allocates after construction.
// Each slot carries a sequence number that says whose turn it is (producer or consumer), so a slot
// is written and read by one thread at a time; the acquire/release pair on it publishes the value.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

template <typename T>
class BoundedQueue {
  public:
    explicit BoundedQueue(std::size_t capacity)
        : capacity_(capacity == 0 ? 1 : capacity), slots_(new Slot[capacity_]) {
        for (std::size_t i = 0; i < capacity_; ++i) {
            slots_[i].sequence.store(i, std::memory_order_relaxed);
        }
    }

    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    std::size_t capacity() const { return capacity_; }

    // [any thread] False when the queue is full; the value is then left untouched.
    bool try_push(T&& value) {
        std::size_t pos = tail_.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots_[pos % capacity_];
            const std::size_t seq = slot.sequence.load(std::memory_order_acquire);
            const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
            if (diff == 0) {
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    slot.value = std::move(value);
                    slot.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            } else if (diff < 0) {
                return false;  // the slot still holds a value from one lap ago: full
            } else {
                pos = tail_.load(std::memory_order_relaxed);
            }
        }
    }
    bool try_push(const T& value) {
        T copy = value;
        return try_push(std::move(copy));
    }

    // [any thread] The oldest value, or nothing when the queue is empty. The slot is left holding
    // a default value, so whatever the value owned is released by the consumer.
    std::optional<T> try_pop() {
        std::size_t pos = head_.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots_[pos % capacity_];
            const std::size_t seq = slot.sequence.load(std::memory_order_acquire);
            const auto diff =
                static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1);
            if (diff == 0) {
                if (head_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                    std::optional<T> out(std::move(slot.value));
                    slot.value = T{};
                    slot.sequence.store(pos + capacity_, std::memory_order_release);
                    return out;
                }
            } else if (diff < 0) {
                return std::nullopt;
            } else {
                pos = head_.load(std::memory_order_relaxed);
            }
        }
    }

  private:
    struct Slot {
        std::atomic<std::size_t> sequence{0};
        T value{};
    };

    const std::size_t capacity_;
    std::unique_ptr<Slot[]> slots_;
    alignas(64) std::atomic<std::size_t> tail_{0};
    alignas(64) std::atomic<std::size_t> head_{0};
};
