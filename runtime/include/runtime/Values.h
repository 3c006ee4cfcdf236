// How values of ABI type T are stored and handed out by collections and async results.
#pragma once

#include <platform/ComPtr.h>
#include <platform/HString.h>

#include <compare>

namespace rt {

template <class T>
struct ValueTraits {
    using Stored = T;
    static Stored FromAbi(T v) { return v; }
    static void ToAbi(const Stored& s, T* out) { *out = s; }
    static bool Equal(const Stored& a, T b) { return a == b; }
    static bool Less(const Stored& a, const Stored& b) { return a < b; }
};

template <class I>
struct ValueTraits<I*> {
    using Stored = plat::ComPtr<I>;
    static Stored FromAbi(I* v) { return Stored(v); }
    static void ToAbi(const Stored& s, I** out) { s.CopyTo(out); }
    static bool Equal(const Stored& a, I* b) { return plat::SameObject(a.Get(), b); }
    static bool Less(const Stored& a, const Stored& b) { return a.Get() < b.Get(); }
};

template <>
struct ValueTraits<HSTRING> {
    using Stored = plat::HString;
    static Stored FromAbi(HSTRING v) { return plat::HString::Duplicate(v); }
    static void ToAbi(const Stored& s, HSTRING* out) { *out = plat::HString(s).Detach(); }
    static bool Equal(const Stored& a, HSTRING b) { return a.View() == plat::View(b); }
    static bool Less(const Stored& a, const Stored& b) { return a.View() < b.View(); }
};

template <class T>
struct StoredLess {
    bool operator()(const typename ValueTraits<T>::Stored& a, const typename ValueTraits<T>::Stored& b) const {
        return ValueTraits<T>::Less(a, b);
    }
};

}  // namespace rt
