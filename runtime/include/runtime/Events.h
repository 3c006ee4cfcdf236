// Event sources and delegates.
#pragma once

#include <runtime/Object.h>

#include <array>
#include <span>
#include <utility>
#include <vector>

namespace rt {

// A handler failing with one of these has lost its target and is dropped silently.
constexpr bool IsDisconnected(HRESULT hr) {
    return hr == RPC_S_SERVER_UNAVAILABLE || hr == RPC_E_DISCONNECTED || hr == JSCRIPT_E_CANTEXECUTE;
}

// One event of an object; the object's event lock guards the handler list only.
template <class H>
class EventSource final : public EventSourceBase {
public:
    explicit EventSource(ObjectCore* owner) : EventSourceBase(owner) {}
    ~EventSource() { End(); }

    EventRegistrationToken Add(H* handler) {
        if (!handler) plat::Throw(E_INVALIDARG);
        std::lock_guard lock(owner_->EventLock());
        handlers_.emplace_back(++lastToken_, ComPtr<H>(handler));
        return {lastToken_};
    }

    // An unknown token is ignored.
    void Remove(EventRegistrationToken token) noexcept {
        ComPtr<H> removed;  // released outside the lock
        std::lock_guard lock(owner_->EventLock());
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
            if (it->first == token.value) {
                removed = std::move(it->second);
                handlers_.erase(it);
                break;
            }
        }
    }

    // Calls a snapshot of the handlers, in registration order, outside the lock. A
    // disconnected handler is removed; any other failure ends the raise and is thrown.
    // A few handlers are copied without allocating: some events are raised per frame or
    // per device report.
    template <class... A>
    void Raise(A... args) {
        constexpr size_t kInline = 4;
        std::array<Entry, kInline> few;
        std::vector<Entry> many;
        std::span<Entry> snapshot;
        {
            std::lock_guard lock(owner_->EventLock());
            if (handlers_.empty()) return;
            if (handlers_.size() <= kInline) {
                std::copy(handlers_.begin(), handlers_.end(), few.begin());
                snapshot = std::span<Entry>(few.data(), handlers_.size());
            } else {
                many = handlers_;
                snapshot = many;
            }
        }
        for (auto& [token, handler] : snapshot) {
            HRESULT hr = handler->Invoke(args...);
            if (IsDisconnected(hr))
                Remove({token});
            else
                plat::ThrowIfFailed(hr);
        }
    }

    size_t Count() const noexcept {
        std::lock_guard lock(owner_->EventLock());
        return handlers_.size();
    }

    void End() noexcept override {
        std::vector<std::pair<int64_t, ComPtr<H>>> dropped;
        std::lock_guard lock(owner_->EventLock());
        dropped.swap(handlers_);
    }

private:
    using Entry = std::pair<int64_t, ComPtr<H>>;
    std::vector<Entry> handlers_;
    int64_t lastToken_ = 0;
};

template <class H, class F, class Sig = typename H::Signature>
class Delegate;

// A delegate over a callable; the callable may answer an HRESULT or nothing, and what
// it throws becomes the code of Invoke.
template <class H, class F, class... A>
class Delegate<H, F, void(A...)> final : public Object<Delegate<H, F, void(A...)>, H, NonAgile> {
public:
    explicit Delegate(F f) : f_(std::move(f)) {}

    HRESULT Invoke(A... args) override {
        return Guard([&] { return f_(args...); });
    }

private:
    F f_;
};

template <class H, class F>
ComPtr<H> MakeDelegate(F f) {
    return Make<Delegate<H, std::decay_t<F>>>(std::move(f));
}

namespace detail {
template <class H, class D, class M, class Sig = typename H::Signature>
struct WeakMember;
template <class H, class D, class M, class... A>
struct WeakMember<H, D, M, void(A...)> {
    ComPtr<plat::IWeakReference> weak;
    D* self;
    M member;
    HRESULT operator()(A... args) const {
        ComPtr<IInspectable> alive;
        if (FAILED(weak->Resolve(IInspectable::iid, alive.Put())) || !alive) return RPC_E_DISCONNECTED;
        return Guard([&] { return (self->*member)(args...); });
    }
};
}  // namespace detail

// A handler bound to a member of self that holds self only weakly: once self is gone
// it fails with RPC_E_DISCONNECTED, and the raising source drops it.
template <class H, class D, class M>
ComPtr<H> WeakHandler(D* self, M member) {
    return MakeDelegate<H>(detail::WeakMember<H, D, M>{self->WeakReference(), self, member});
}

}  // namespace rt
