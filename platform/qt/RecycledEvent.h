#pragma once

#include <QEvent>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define RECYCLED_EVENT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RECYCLED_EVENT_ASAN 1
#endif
#endif
#ifdef RECYCLED_EVENT_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace recycled_event {
// A slot that holds no event is poisoned, so that a use of an event after
// its delete is a sanitizer's finding, as on the heap.
inline void Poison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#ifdef RECYCLED_EVENT_ASAN
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
}
inline void Unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#ifdef RECYCLED_EVENT_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}
} // namespace recycled_event

// An event that Qt deletes like any other once it is delivered, but whose
// memory comes from a few slots kept for its kind: events posted many times
// a second (a worker's hand-over, a window's push) then cost no heap
// allocation. Any thread may post one. When every slot is taken (more
// of them on their way than the slots), the heap serves as usual.
template <class Derived, int Slots = 4, std::size_t SlotSize = 64>
class TRecycledEvent : public QEvent {
    static_assert(Slots > 0 && Slots <= 32);

public:
    using QEvent::QEvent;

    static void* operator new(std::size_t size) {
        if (size <= SlotSize) {
            std::uint32_t used = used_.load(std::memory_order_relaxed);
            for (;;) {
                const std::uint32_t free = ~used & kAll;
                if (free == 0) {
                    break;
                }
                const std::uint32_t bit = free & (~free + 1); // the lowest free slot
                if (used_.compare_exchange_weak(used, used | bit, std::memory_order_acquire,
                                                std::memory_order_relaxed)) {
                    unsigned char* slot = storage_[Index(bit)].bytes;
                    recycled_event::Unpoison(slot, SlotSize);
                    return slot;
                }
            }
        }
        return ::operator new(size);
    }

    static void operator delete(void* p) {
        for (int i = 0; i < Slots; ++i) {
            if (p == storage_[i].bytes) {
                recycled_event::Poison(storage_[i].bytes, SlotSize);
                used_.fetch_and(~(std::uint32_t(1) << i), std::memory_order_release);
                return;
            }
        }
        ::operator delete(p);
    }

    // For tests: the slots that hold an event now.
    static int SlotsInUse() {
        int n = 0;
        for (std::uint32_t used = used_.load(); used != 0; used &= used - 1) {
            ++n;
        }
        return n;
    }

private:
    static constexpr std::uint32_t kAll =
        Slots == 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << Slots) - 1;
    static int Index(std::uint32_t bit) {
        int i = 0;
        while (bit >>= 1) {
            ++i;
        }
        return i;
    }

    struct Slot {
        alignas(std::max_align_t) unsigned char bytes[SlotSize];
    };
    static inline Slot storage_[Slots];
    static inline std::atomic<std::uint32_t> used_{0};
};
