// platform/core/CountedField.h — a plain field that counts its writes in a counter shared by all
// fields of its kind, so a reader that watches thousands of them (the physics watching every
// body's settings, every collider's shape and every object's layer) can tell from one number
// that none was written since it last looked.
#pragma once

// `Count` is a type with a `static inline unsigned long long writes`.
template <class T, class Count> class CountedField {
public:
    explicit constexpr CountedField(T value) : value(value) {}
    CountedField(const CountedField&) = default; // a copy belongs to a new owner, read whole
    CountedField& operator=(const CountedField& other) { return *this = other.value; }
    CountedField& operator=(const T& v) {
        value = v;
        ++Count::writes;
        return *this;
    }
    operator const T&() const { return value; }
    const T& Get() const { return value; } // for members: `size.Get().x`
    // For a visitor that may write it: counts as a write.
    T& Writable() {
        ++Count::writes;
        return value;
    }

private:
    T value;
};
