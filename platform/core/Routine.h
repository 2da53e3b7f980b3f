// platform/core/Routine.h — a timed routine: a coroutine that waits in game time, real time or frames.
//
//     Routine Blink() {
//         co_await Wait(0.5f);       // game time: stops while the time scale is 0
//         co_await WaitRealtime(1);  // real time
//         co_await NextFrame();
//     }
//
// A routine never resumes in the frame in which it waited; Wait(0) resumes in the next frame.
#pragma once
#include "platform/core/Coroutine.h"
#include <cstdint>
#include <utility>

enum class WaitKind { NextFrame, GameTime, RealTime };

struct WaitRequest {
    WaitKind kind = WaitKind::NextFrame;
    double seconds = 0.0;
};

class Routine {
public:
    struct promise_type {
        WaitRequest request;
        std::int64_t suspendedFrame = 0;
        std::int64_t dueTicks = 0; // when the wait ends, in the clock of its kind

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        std::swap(handle, o.handle);
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle) {
            handle.destroy();
        }
    }

    // Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(handle, {}); }

private:
    Handle handle;
};

struct WaitAwaiter {
    WaitRequest request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().request = request; }
    void await_resume() const noexcept {}
};

inline WaitAwaiter Wait(double seconds) {
    return {{WaitKind::GameTime, seconds}};
}
inline WaitAwaiter WaitRealtime(double seconds) {
    return {{WaitKind::RealTime, seconds}};
}
inline WaitAwaiter NextFrame() {
    return {{WaitKind::NextFrame, 0.0}};
}
