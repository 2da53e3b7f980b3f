// platform/core/Scheduler.cpp
#include "platform/core/Scheduler.h"

#include <algorithm>
#include <exception>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

void Routine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        EngineMessage(std::string("a routine failed: ") + e.what());
    } catch (...) {
        EngineMessage("a routine failed");
    }
}

Scheduler::~Scheduler() {
    Clear();
}

void Scheduler::Arm(Routine::promise_type& promise, const Time& time) {
    promise.suspendedFrame = time.FrameCount();
    switch (promise.request.kind) {
    case WaitKind::NextFrame:
        promise.dueTicks = 0;
        break;
    case WaitKind::GameTime:
        promise.dueTicks = time.GameTicks() + Time::ToTicks(promise.request.seconds);
        break;
    case WaitKind::RealTime:
        promise.dueTicks = time.RealTicks() + Time::ToTicks(promise.request.seconds);
        break;
    }
}

bool Scheduler::IsDue(const Routine::promise_type& promise, const Time& time) {
    if (time.FrameCount() <= promise.suspendedFrame) {
        return false;
    }
    switch (promise.request.kind) {
    case WaitKind::NextFrame:
        return true;
    case WaitKind::GameTime:
        return time.GameTicks() >= promise.dueTicks;
    case WaitKind::RealTime:
        return time.RealTicks() >= promise.dueTicks;
    }
    return true;
}

bool Scheduler::Resume(Routine::Handle handle, const Time& time) {
    handle.resume();
    if (handle.done()) {
        return false;
    }
    Arm(handle.promise(), time);
    return true;
}

void Scheduler::Start(const Handled& owner, Routine routine, const Time& time) {
    Routine::Handle handle = routine.Release();
    if (!handle) {
        return;
    }
    running = handle;
    runningOwner = owner.Id();
    runningStopped = false;
    const bool alive = Resume(handle, time);
    running = {};
    if (!alive || runningStopped) {
        handle.destroy();
        return;
    }
    routines.push_back({owner.Id(), handle});
}

void Scheduler::Invoke(const Handled& owner, std::string name, std::function<void()> fn, double delay,
                       double interval, const Time& time) {
    const std::uint64_t order = nextOrder++;
    const std::int64_t due = time.GameTicks() + Time::ToTicks(delay);
    invokes.emplace(order, InvokeEntry{owner.Id(), std::move(name), std::move(fn), due,
                                       interval > 0.0 ? Time::ToTicks(interval) : 0});
    dueOrder.push_back({due, order});
    std::push_heap(dueOrder.begin(), dueOrder.end(), std::greater<>());
}

void Scheduler::DestroyLater(HandleId object, double delay, const Time& time,
                             std::function<void(HandleId)> destroy) {
    destroys.push_back({object, time.GameTicks() + Time::ToTicks(delay), std::move(destroy)});
}

void Scheduler::StopOwnedBy(HandleId owner) {
    for (RoutineEntry& r : routines) {
        if (r.owner == owner && r.handle) {
            // a routine cannot be freed while its own step runs; RunDue frees it after
            if (r.handle != running) {
                r.handle.destroy();
            }
            r.handle = {};
        }
    }
    if (running && runningOwner == owner) {
        runningStopped = true;
    }
    CancelInvokesOf(owner);
}

void Scheduler::CancelInvokesOf(HandleId owner) {
    std::erase_if(invokes, [owner](const auto& entry) { return entry.second.owner == owner; });
    if (dueOrder.size() > 2 * invokes.size() + 64) {
        // mostly marks of cancelled invokes far ahead: keep only the live ones'
        dueOrder.clear();
        for (const auto& [order, entry] : invokes) {
            dueOrder.push_back({entry.dueTicks, order});
        }
        std::make_heap(dueOrder.begin(), dueOrder.end(), std::greater<>());
    }
}

void Scheduler::RunDue(const Time& time) {
    // Entries added while running (a routine starting another) wait for a later frame: the
    // loops stop at the counts taken here, and new entries are armed in this frame anyway.
    const std::size_t routineCount = routines.size();
    for (std::size_t i = 0; i < routineCount; ++i) {
        Routine::Handle handle = routines[i].handle;
        if (!handle || !Handled::Resolve(routines[i].owner) || !IsDue(handle.promise(), time)) {
            continue;
        }
        running = handle;
        runningOwner = routines[i].owner;
        runningStopped = false;
        const bool alive = Resume(handle, time);
        running = {};
        if (routines[i].handle != handle || runningStopped) {
            handle.destroy(); // stopped by its own step
            routines[i].handle = {};
        } else if (!alive) {
            handle.destroy();
            routines[i].handle = {};
        }
    }
    std::erase_if(routines, [](const RoutineEntry& r) {
        if (r.handle && !Handled::Resolve(r.owner)) {
            Routine::Handle orphan = r.handle; // destroy() is not const in every library
            orphan.destroy();
            return true;
        }
        return !r.handle;
    });

    // Invokes asked for while running (a call asking for another) wait for a later frame: the
    // calls due now are taken before any of them runs.
    std::vector<DueMark> dueMarks = std::move(dueNow);
    dueMarks.clear();
    while (!dueOrder.empty() && dueOrder.front().dueTicks <= time.GameTicks()) {
        dueMarks.push_back(dueOrder.front());
        std::pop_heap(dueOrder.begin(), dueOrder.end(), std::greater<>());
        dueOrder.pop_back();
    }
    std::sort(dueMarks.begin(), dueMarks.end(),
              [](const DueMark& a, const DueMark& b) { return a.order < b.order; });
    for (const DueMark& mark : dueMarks) {
        // an earlier call may have cancelled it, and a mark left from before it was moved on
        // no longer stands for it
        const auto found = invokes.find(mark.order);
        if (found == invokes.end() || found->second.dueTicks != mark.dueTicks) {
            continue;
        }
        InvokeEntry& entry = found->second;
        if (!Handled::Resolve(entry.owner)) {
            invokes.erase(found);
            continue;
        }
        // the call may ask for invokes or cancel its own, so it runs from a copy
        std::function<void()> fn;
        if (entry.intervalTicks > 0) {
            entry.dueTicks += entry.intervalTicks;
            dueOrder.push_back({entry.dueTicks, mark.order});
            std::push_heap(dueOrder.begin(), dueOrder.end(), std::greater<>());
            fn = entry.fn;
        } else {
            fn = std::move(entry.fn);
            invokes.erase(found);
        }
        fn();
    }
    dueNow = std::move(dueMarks);

    const std::size_t destroyCount = destroys.size();
    std::vector<DestroyEntry> due;
    for (std::size_t i = 0; i < destroyCount; ++i) {
        if (time.GameTicks() >= destroys[i].dueTicks) {
            due.push_back(destroys[i]);
            destroys[i].dueTicks = -1;
        }
    }
    std::erase_if(destroys,
                  [](const DestroyEntry& d) { return d.dueTicks < 0 || !Handled::Resolve(d.object); });
    for (const DestroyEntry& d : due) {
        d.destroy(d.object);
    }
}

void Scheduler::Clear() {
    for (RoutineEntry& r : routines) {
        if (r.handle) {
            r.handle.destroy();
        }
    }
    routines.clear();
    invokes.clear();
    dueOrder.clear();
    destroys.clear();
}
