// The member boundary: what a body throws becomes its HRESULT, reported with where it
// arose; results reach out parameters through Out<T>. Objects use the member forms in
// ObjectCore (which add the closed check); these free forms serve parts and functions.
#pragma once

#include <platform/ComPtr.h>
#include <platform/Errors.h>
#include <platform/HString.h>

#include <new>
#include <stdexcept>
#include <type_traits>

namespace rt {

using plat::ComPtr;

inline void ReportFailure(HRESULT code, const plat::SourceLocation& where, const char* kind) noexcept {
    plat::ReportFailure({code, where.file_name(), where.line(), where.function_name(), kind});
}

// The HRESULT the exception in flight stands for, reported to the failure observer. An
// exception of no known kind is reported as such; it is never silently a code.
inline HRESULT CurrentExceptionCode(const plat::SourceLocation& where) noexcept {
    try {
        throw;
    } catch (const plat::hresult_error& e) {
        ReportFailure(e.code(), e.where(), "hresult");
        return e.code();
    } catch (const std::bad_alloc&) {
        ReportFailure(E_OUTOFMEMORY, where, "std::bad_alloc");
        return E_OUTOFMEMORY;
    } catch (const std::invalid_argument& e) {
        ReportFailure(E_INVALIDARG, where, e.what());
        return E_INVALIDARG;
    } catch (const std::out_of_range& e) {
        ReportFailure(E_BOUNDS, where, e.what());
        return E_BOUNDS;
    } catch (const std::exception& e) {
        ReportFailure(E_FAIL, where, e.what());
        return E_FAIL;
    } catch (...) {
        ReportFailure(E_FAIL, where, "unknown exception");
        return E_FAIL;
    }
}

// Runs body, turning what it throws into a code. A body may answer an HRESULT of its
// own (S_FALSE, say) or nothing.
template <class F>
HRESULT Guard(F&& body, plat::SourceLocation where = plat::SourceLocation::current()) noexcept {
    try {
        if constexpr (std::is_same_v<decltype(body()), HRESULT>) {
            return body();
        } else {
            body();
            return S_OK;
        }
    } catch (...) {
        return CurrentExceptionCode(where);
    }
}

template <class T>
concept HasAsInspectable = requires(T* t) {
    t->AsInspectable();
};

// A class answers IInspectable through several bases; its own AsInspectable picks one.
template <class I, class U>
I* Upcast(U* p) noexcept {
    if constexpr (std::is_convertible_v<U*, I*>)
        return static_cast<I*>(p);
    else {
        static_assert(std::is_base_of_v<I, IInspectable> && HasAsInspectable<U>);
        return p ? p->AsInspectable() : nullptr;
    }
}

// How a result reaches an out parameter of type T*.
template <class T>
struct Out {
    static void Clear(T* out) { *out = T{}; }
    template <class R>
    static void Store(T* out, R&& r) {
        *out = static_cast<T>(std::forward<R>(r));
    }
};

template <class I>
    requires std::is_base_of_v<IUnknown, I>
struct Out<I*> {
    static void Clear(I** out) { *out = nullptr; }
    template <class U>
    static void Store(I** out, ComPtr<U>&& r) {
        *out = Upcast<I>(r.Detach());
    }
    template <class U>
    static void Store(I** out, const ComPtr<U>& r) {
        *out = Upcast<I>(r.Get());
        if (*out) (*out)->AddRef();
    }
    static void Store(I** out, std::nullptr_t) { *out = nullptr; }
};

template <>
struct Out<HSTRING> {
    static void Clear(HSTRING* out) { *out = nullptr; }
    static void Store(HSTRING* out, plat::HString r) { *out = r.Detach(); }
    static void Store(HSTRING* out, std::u16string_view r) { *out = plat::HString(r).Detach(); }
};

// Out parameters of a member with several: each must be given, and each is emptied.
template <class... T>
void CheckOut(T*... outs) {
    const bool missing = (... || (outs == nullptr));
    if (missing) plat::Throw(E_POINTER);
    (Out<T>::Clear(outs), ...);
}

// The boundary for members of objects without a closed state (parts, free functions):
// E_POINTER for a null out, the out value emptied, the body run.
template <class T, class F>
HRESULT Call(T* out, F&& body, plat::SourceLocation where = plat::SourceLocation::current()) noexcept {
    if (!out) return E_POINTER;
    Out<T>::Clear(out);
    return Guard([&] { Out<T>::Store(out, body()); }, where);
}

// A plain getter of such an object.
template <class T, class V>
HRESULT Get(T* out, const V& value) noexcept {
    if (!out) return E_POINTER;
    Out<T>::Clear(out);
    return Guard([&] { Out<T>::Store(out, value); });
}

}  // namespace rt
