// Helpers of the native-style graphics objects, which are made from rt::Object with
// rt::NonAgile (they answer no IAgileObject, as the platform's do not).
#pragma once

#include "core/Faults.h"

#include <platform/ComPtr.h>
#include <runtime/Object.h>

#include <atomic>
#include <type_traits>

namespace plat::detail {

// The implementation behind an interface pointer of this library, or null for a
// foreign object. Borrowed: the caller holds the reference.
template <class D>
D* ImplOf(IUnknown* p) {
    return p ? dynamic_cast<D*>(p) : nullptr;
}

// Hands a new object to an out parameter of interface type I.
template <class I, class D>
HRESULT HandOut(ComPtr<D> object, I** out) {
    *out = static_cast<I*>(object.Detach());
    return S_OK;
}

// The boundary of a native member: out emptied, body run, exception turned into its code.
template <class T, class F>
HRESULT NativeCall(T* out, F&& body) noexcept {
    if (!out) return E_POINTER;
    *out = T{};
    return rt::Guard([&] { return body(); });
}

inline void CheckFaultPoint(std::string_view name) { ThrowIfFailed(CheckFault(name)); }

}  // namespace plat::detail
