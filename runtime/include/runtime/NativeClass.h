// Reference-counted native objects that are not runtime classes (completion handlers,
// audio clients): IUnknown over a type list of IUnknown-based interfaces, an atomic
// count, free-threaded (IAgileObject, and IMarshal from the free-threaded marshaler made
// on first request). No weak references, no closed flag, no class name.
#pragma once

#include <runtime/RuntimeClass.h>

namespace rt {

template <class D, class... Is>
class NativeClass : public Is..., public plat::IAgileObject {
    using Primary = typename FirstOf<Is...>::type;

public:
    NativeClass(const NativeClass&) = delete;
    NativeClass& operator=(const NativeClass&) = delete;

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (riid == IUnknown::iid) return Hand(Identity(), out);
        if (riid == plat::IAgileObject::iid) return Hand(static_cast<plat::IAgileObject*>(this), out);
        if (riid == plat::IMarshal::iid) return QueryMarshal(out);
        HRESULT hr = E_NOINTERFACE;
        ((hr == E_NOINTERFACE && riid == iid_of<Is> ? (hr = Hand(static_cast<Is*>(this), out)) : hr), ...);
        return hr;
    }
    uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() override {
        uint32_t n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0) delete static_cast<D*>(this);
        return n;
    }

    IUnknown* Identity() noexcept { return static_cast<Primary*>(this); }

protected:
    NativeClass() { ModuleObjectCount().fetch_add(1, std::memory_order_relaxed); }
    virtual ~NativeClass() {
        if (IUnknown* m = marshaler_.exchange(nullptr)) m->Release();
        ModuleObjectCount().fetch_sub(1, std::memory_order_relaxed);
    }

    template <class I>
    HRESULT Hand(I* p, void** out) noexcept {
        *out = p;
        AddRef();
        return S_OK;
    }

private:
    HRESULT QueryMarshal(void** out) noexcept { return QueryFreeThreadedMarshaler(marshaler_, Identity(), out); }

    std::atomic<uint32_t> refs_{1};  // held by whoever made the object
    std::atomic<IUnknown*> marshaler_{nullptr};
};

}  // namespace rt
