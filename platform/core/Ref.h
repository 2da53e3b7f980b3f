// platform/core/Ref.h — a typed, non-owning handle that tests false once its target is gone.
#pragma once
#include <type_traits>

#include "platform/core/Handle.h"

// Stores only an id and looks the target up again on every access, so a Ref neither keeps its
// target alive nor dangles. Test it before using -> or *, which do not check for null.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(T* target) : id(target ? static_cast<const Handled*>(target)->Id() : HandleId{}) {}
    Ref(T& target) : Ref(&target) {}
    template <class U> Ref(const Ref<U>& other) requires std::is_convertible_v<U*, T*> : id(other.Id()) {}

    T* Get() const { return id.IsNull() ? nullptr : static_cast<T*>(Handled::Resolve(id)); }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    HandleId Id() const { return id; }
    // Compares ids without resolving them, so Refs to the same destroyed target stay equal.
    bool operator==(const Ref& o) const { return id == o.id; }
    void Reset() { id = {}; }

private:
    HandleId id;
};
