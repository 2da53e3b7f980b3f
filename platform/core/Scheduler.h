// platform/core/Scheduler.h — timed routines, delayed and repeating calls, and delayed destructions.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

class Time;

class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    ~Scheduler();

    // Runs the routine's first step now; it then resumes from step 5 of later frames.
    void Start(const Handled& owner, Routine routine, const Time& time);
    // A call of `fn` after `delay` s of game time (then every `interval` s when interval > 0).
    void Invoke(const Handled& owner, std::string name, std::function<void()> fn, double delay,
                double interval, const Time& time);
    // Ends the owner's routines and cancels its calls (deactivation, destruction).
    void StopOwnedBy(HandleId owner);
    void CancelInvokesOf(HandleId owner);
    // A destruction of the object after `delay` s of game time.
    void DestroyLater(HandleId object, double delay, const Time& time, std::function<void(HandleId)> destroy);

    // Resumes routines and runs calls that are due. A routine never resumes in the frame in
    // which it waited.
    void RunDue(const Time& time);
    void Clear();

private:
    struct RoutineEntry {
        HandleId owner;
        Routine::Handle handle;
    };
    struct InvokeEntry {
        HandleId owner;
        std::string name;
        std::function<void()> fn;
        std::int64_t dueTicks;
        std::int64_t intervalTicks; // 0: once
    };
    // When an invoke is next due; the earliest is on top of `dueOrder`.
    struct DueMark {
        std::int64_t dueTicks;
        std::uint64_t order; // the invoke's key in `invokes`
        bool operator>(const DueMark& o) const {
            return dueTicks != o.dueTicks ? dueTicks > o.dueTicks : order > o.order;
        }
    };
    struct DestroyEntry {
        HandleId object;
        std::int64_t dueTicks;
        std::function<void(HandleId)> destroy;
    };

    // Resumes once; false when the routine has finished.
    bool Resume(Routine::Handle handle, const Time& time);
    static void Arm(Routine::promise_type& promise, const Time& time);
    static bool IsDue(const Routine::promise_type& promise, const Time& time);

    std::vector<RoutineEntry> routines;
    Routine::Handle running; // the routine whose step runs now
    HandleId runningOwner;
    bool runningStopped = false;
    // Pending invokes by the order they were asked for, which is the order calls due in the same
    // frame run in. Each has one mark in the heap `dueOrder`, so a frame touches only those due;
    // a cancelled invoke leaves its mark behind, dropped when it comes up.
    std::unordered_map<std::uint64_t, InvokeEntry> invokes;
    std::vector<DueMark> dueOrder;
    std::uint64_t nextOrder = 0;
    std::vector<DueMark> dueNow; // RunDue's list, kept for its capacity
    std::vector<DestroyEntry> destroys;
};
