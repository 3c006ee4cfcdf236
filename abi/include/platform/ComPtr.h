// The owning smart reference: the only way component code holds an interface.
#pragma once

#include <platform/Abi.h>
#include <platform/Errors.h>

#include <utility>

namespace plat {

template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Adds a reference.
    ComPtr(T* p) noexcept : p_(p) {
        if (p_) p_->AddRef();
    }
    ComPtr(const ComPtr& o) noexcept : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*> ComPtr(const ComPtr<U>& o)
    noexcept : ComPtr(static_cast<T*>(o.Get())) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    static ComPtr Attach(T* p) noexcept {
        ComPtr r;
        r.p_ = p;
        return r;
    }

    T* Get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // Releases what is held and gives the out slot a call may fill.
    T** Put() noexcept {
        Reset();
        return &p_;
    }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }
    T* Detach() noexcept { return std::exchange(p_, nullptr); }
    void Reset() noexcept {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }

    // Hands a new reference to an out parameter.
    void CopyTo(T** out) const noexcept {
        *out = p_;
        if (p_) p_->AddRef();
    }

    // QueryInterface that answers null on a miss.
    template <class U>
    ComPtr<U> TryAs() const noexcept {
        ComPtr<U> r;
        if (p_) p_->QueryInterface(iid_of<U>, r.PutVoid());
        return r;
    }
    // QueryInterface that throws its failure.
    template <class U>
    ComPtr<U> As() const {
        ComPtr<U> r;
        if (!p_) Throw(E_POINTER);
        ThrowIfFailed(p_->QueryInterface(iid_of<U>, r.PutVoid()));
        return r;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

// Two references name one object when their IUnknown identities match.
inline bool SameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b) return a == b;
    ComPtr<IUnknown> ia, ib;
    a->QueryInterface(IUnknown::iid, ia.PutVoid());
    b->QueryInterface(IUnknown::iid, ib.PutVoid());
    return ia == ib;
}

}  // namespace plat
