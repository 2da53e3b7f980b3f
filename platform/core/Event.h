// platform/core/Event.h — a change event: synchronous, in subscription order, and a subscription
// ends by itself when its subscriber is destroyed.
#pragma once
#include <functional>
#include <vector>

#include "platform/core/Handle.h"

template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    // Copies (templates being instantiated) start with no subscribers.
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }

    void Subscribe(const Handled& subscriber, Handler handler) {
        subscriptions.push_back({subscriber.Id(), std::move(handler)});
    }
    void Unsubscribe(const Handled& subscriber) {
        std::erase_if(subscriptions, [&](const Subscription& s) { return s.subscriber == subscriber.Id(); });
    }
    bool HasSubscribers() const {
        for (const Subscription& s : subscriptions) {
            if (Handled::Resolve(s.subscriber)) {
                return true;
            }
        }
        return false;
    }

    void Raise(Args... args) {
        std::erase_if(subscriptions, [](const Subscription& s) { return !Handled::Resolve(s.subscriber); });
        // Handlers may subscribe more; those first hear the next raise.
        const std::size_t count = subscriptions.size();
        for (std::size_t i = 0; i < count && i < subscriptions.size(); ++i) {
            if (Handled::Resolve(subscriptions[i].subscriber)) {
                Handler handler = subscriptions[i].handler;
                handler(args...);
            }
        }
    }

private:
    struct Subscription {
        HandleId subscriber;
        Handler handler;
    };
    std::vector<Subscription> subscriptions;
};
