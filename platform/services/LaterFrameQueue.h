// platform/services/LaterFrameQueue.h — what a game-services client owes the game and delivers
// from its Update(): each answer no earlier than the second Update after the one before it was
// asked for (so never in the frame that asked), and, when it has a delay, not before that much real
// time has passed since the first Update after the asking. Answers leave in the order they were
// held: one not due yet holds back those after it. Real time is counted in ticks, so a delay ends
// in the first Update at or past it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/Time.h"

template <typename T> class LaterFrameQueue {
public:
    // Counts one Update(), whose real time is `nowTicks`. Call it before taking what is due.
    void Tick(std::int64_t nowTicks) {
        ++frame;
        lastTick = nowTicks;
        for (Held& held : waiting) {
            Saw(held);
        }
    }

    // The Updates counted so far: what a request remembers as the moment it was asked.
    long long Frame() const { return frame; }

    // `item` answers a request asked at `askedAt` (a Frame() of earlier), `delay` seconds of real
    // time after the first Update that follows the asking.
    void Hold(T item, long long askedAt, double delay = 0.0) {
        waiting.push_back({std::move(item), askedAt, Time::ToTicks(delay), std::nullopt});
        Saw(waiting.back());
    }
    // `item` answers a request asked now.
    void HoldFromNow(T item, double delay = 0.0) { Hold(std::move(item), frame, delay); }

    std::vector<T> TakeDue() {
        std::size_t due = 0;
        while (due < waiting.size() && Due(waiting[due])) {
            ++due;
        }
        std::vector<T> taken;
        taken.reserve(due);
        for (std::size_t i = 0; i < due; ++i) {
            taken.push_back(std::move(waiting[i].item));
        }
        waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(due));
        return taken;
    }

    bool Empty() const { return waiting.empty(); }

private:
    struct Held {
        T item;
        long long askedAt;
        std::int64_t delayTicks;
        std::optional<std::int64_t> firstSeenAt; // the real time of the first Update after the asking
    };

    void Saw(Held& held) const {
        if (!held.firstSeenAt && frame > held.askedAt) {
            held.firstSeenAt = lastTick;
        }
    }

    bool Due(const Held& held) const {
        return frame >= held.askedAt + 2 && held.firstSeenAt &&
               lastTick - *held.firstSeenAt >= held.delayTicks;
    }

    long long frame = 0;
    std::int64_t lastTick = 0;
    std::vector<Held> waiting;
};
