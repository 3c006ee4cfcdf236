// The base of the native-style graphics objects (IUnknown interfaces): one atomic
// count, QueryInterface over each listed interface and the interfaces it extends, and a
// place in the platform's live-object count.
#pragma once

#include "core/Faults.h"

#include <platform/ComPtr.h>
#include <runtime/RuntimeClass.h>

#include <atomic>
#include <type_traits>

namespace plat::detail {

template <class I>
bool AnswerChain(REFIID riid, I* p, void** out) {
    if constexpr (std::is_same_v<I, IUnknown>) {
        return false;
    } else {
        if (riid == I::iid) {
            *out = p;
            return true;
        }
        using Base = typename I::BaseInterface;
        return AnswerChain<Base>(riid, static_cast<Base*>(p), out);
    }
}

template <class First, class... Rest>
struct FirstInterface {
    using type = First;
};

// Is: the most derived interfaces the class implements; their bases are answered too.
template <class D, class... Is>
class NativeObject : public Is... {
public:
    NativeObject(const NativeObject&) = delete;
    NativeObject& operator=(const NativeObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (riid == IUnknown::iid) {
            *out = static_cast<IUnknown*>(static_cast<typename FirstInterface<Is...>::type*>(this));
        } else {
            (AnswerChain<Is>(riid, static_cast<Is*>(this), out) || ...);
        }
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() override {
        uint32_t n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0) delete static_cast<D*>(this);
        return n;
    }

    // References held now; only meaningful while the caller holds one itself.
    uint32_t References() const { return refs_.load(std::memory_order_acquire); }

protected:
    NativeObject() { rt::ModuleObjectCount().fetch_add(1, std::memory_order_relaxed); }
    virtual ~NativeObject() { rt::ModuleObjectCount().fetch_sub(1, std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> refs_{1};
};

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
