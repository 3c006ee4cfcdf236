// The one root every object is made from: runtime classes, the platform's native-style
// objects, delegates and weak-reference blocks alike. A class lists its interfaces
// (option markers among them) and writes plain members; the root gives the interface
// table, the atomic count with weak references, agility, composition, the closed flag
// and the boundary helpers its members run in.
#pragma once

#include <runtime/Boundary.h>

#include <platform/Activation.h>
#include <platform/ComPtr.h>
#include <platform/Foundation.h>
#include <platform/HString.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rt {

using plat::ComPtr;

// ---- options, given as markers in the interface list ----

// Answers neither IAgileObject nor IMarshal (the graphics objects, delegates, weak
// references and the marshaler itself).
struct NonAgile {};
// Unanswered ids go to an inner object made by ComposeOver in the constructor.
struct Composable {};
// A Part whose identity is its outer's (see Part).
struct Aggregated {};

namespace detail {

template <class T>
inline constexpr bool IsOption =
    std::is_same_v<T, NonAgile> || std::is_same_v<T, Composable> || std::is_same_v<T, Aggregated>;

template <class... Ts>
struct TypeList {};

template <class Out, class... Ts>
struct DropOptions {
    using type = Out;
};
template <class... Os, class T, class... Ts>
struct DropOptions<TypeList<Os...>, T, Ts...>
    : DropOptions<std::conditional_t<IsOption<T>, TypeList<Os...>, TypeList<Os..., T>>, Ts...> {};

// The interfaces as bases; the root's members are their final overriders.
template <class List>
struct Implements;
template <class... Is>
struct Implements<TypeList<Is...>> : Is... {};

template <class List>
struct FirstOf;
template <class I, class... Is>
struct FirstOf<TypeList<I, Is...>> {
    using type = I;
};

template <int N>
struct NoBase {};

template <class List>
inline constexpr bool AnyInspectable = false;
template <class... Is>
inline constexpr bool AnyInspectable<TypeList<Is...>> = (std::is_base_of_v<IInspectable, Is> || ...);

template <class I>
concept HasBaseInterface = requires {
    typename I::BaseInterface;
};

// Interface I answers its own id and those of the interfaces it extends (IUnknown and
// IInspectable are the caller's: they name the identity).
template <class I>
void* FindInChain(REFIID riid, I* p) noexcept {
    if (riid == iid_of<I>) return p;
    if constexpr (HasBaseInterface<I>) {
        using B = typename I::BaseInterface;
        if constexpr (!std::is_same_v<B, IUnknown> && !std::is_same_v<B, IInspectable>)
            return FindInChain<B>(riid, static_cast<B*>(p));
    }
    return nullptr;
}

// The one interface-table lookup: the first listed interface whose chain has riid.
template <class... Is, class Self>
void* FindInterface(REFIID riid, Self* self) noexcept {
    void* found = nullptr;
    ((found = FindInChain<Is>(riid, static_cast<Is*>(self))) || ...);
    return found;
}
template <class... Is, class Self>
void* FindInterface(TypeList<Is...>, REFIID riid, Self* self) noexcept {
    return FindInterface<Is...>(riid, self);
}

// The type of a member function's last parameter.
template <class M>
struct LastArg;
template <class C, class R, class... A>
struct LastArg<R (C::*)(A...)> {
    using type = typename decltype((std::type_identity<A>{}, ...))::type;
};

template <class... Is>
void AppendIids(TypeList<Is...>, std::vector<GUID>& ids) {
    (ids.push_back(iid_of<Is>), ...);
}

}  // namespace detail

template <class I, class... Is>
inline constexpr bool Contains = (std::is_same_v<I, Is> || ...);

// ---- the module lock ----

// Live objects and factories of this module (each library has its own copy: symbols
// are hidden). DllCanUnloadNow reads it.
inline std::atomic<int32_t>& ModuleObjectCount() {
    static std::atomic<int32_t> count{0};
    return count;
}

// Holds the module loaded for as long as it lives.
class ModuleLock {
public:
    ModuleLock() noexcept { ModuleObjectCount().fetch_add(1, std::memory_order_relaxed); }
    ModuleLock(const ModuleLock&) noexcept : ModuleLock() {}
    ModuleLock& operator=(const ModuleLock&) noexcept { return *this; }
    ~ModuleLock() { ModuleObjectCount().fetch_sub(1, std::memory_order_relaxed); }
};

// IMarshal of an object whose free-threaded marshaler lives in slot, made on the first
// request; racing first requests keep one marshaler.
inline HRESULT QueryFreeThreadedMarshaler(std::atomic<IUnknown*>& slot, IUnknown* outer, void** out) noexcept {
    IUnknown* m = slot.load(std::memory_order_acquire);
    if (!m) {
        IUnknown* made = nullptr;
        if (HRESULT hr = CoCreateFreeThreadedMarshaler(outer, &made); FAILED(hr)) return hr;
        if (slot.compare_exchange_strong(m, made, std::memory_order_acq_rel))
            m = made;
        else
            made->Release();
    }
    return m->QueryInterface(plat::IMarshal::iid, out);
}

class EventSourceBase;

// Common state of every object: the module lock, the closed flag, the event sources'
// shared lock, and the boundary its members run in.
class ObjectCore {
public:
    ObjectCore() = default;
    ObjectCore(const ObjectCore&) = delete;
    ObjectCore& operator=(const ObjectCore&) = delete;
    virtual ~ObjectCore() = default;

    bool IsClosed() const noexcept { return closed_.load(std::memory_order_relaxed); }

    // The public-member boundary: a null out pointer gives E_POINTER, the out value is
    // emptied, a closed object answers RO_E_CLOSED, then the body runs and what it throws
    // becomes its code.
    template <class T, class F>
    HRESULT Call(T* out, F&& body, plat::SourceLocation where = plat::SourceLocation::current()) noexcept {
        if (!out) return E_POINTER;
        Out<T>::Clear(out);
        if (IsClosed()) return RO_E_CLOSED;
        return Guard([&] { Out<T>::Store(out, body()); }, where);
    }
    template <class F>
    HRESULT Call(F&& body, plat::SourceLocation where = plat::SourceLocation::current()) noexcept {
        if (IsClosed()) return RO_E_CLOSED;
        return Guard(std::forward<F>(body), where);
    }
    // A plain getter: the value, read as the caller asked, through the same checks.
    template <class T, class V>
    HRESULT Get(T* out, const V& value) noexcept {
        if (!out) return E_POINTER;
        Out<T>::Clear(out);
        if (IsClosed()) return RO_E_CLOSED;
        return Guard([&] { Out<T>::Store(out, value); });
    }

    std::mutex& EventLock() noexcept { return eventLock_; }

protected:
    // The class's close body; runs once, on Close or on the final release of an object
    // that answers IClosable at any level of its derivation.
    virtual void OnClose() {}
    // Marks the object closed; answers whether it already was.
    bool MarkClosed() noexcept { return closed_.exchange(true); }
    // Close: the body once, then every event source drops its handlers.
    HRESULT CloseObject() noexcept {
        if (MarkClosed()) return S_OK;
        HRESULT hr = Guard([&] { OnClose(); });
        EndEventSources();  // also when the close body failed: no handler outlives Close
        return hr;
    }
    // Whether the object answers IClosable, at any level.
    virtual bool ClosesOnRelease() const noexcept = 0;
    void EndEventSources() noexcept;

private:
    friend class EventSourceBase;
    [[no_unique_address]] ModuleLock moduleLock_;
    std::atomic<bool> closed_{false};
    std::mutex eventLock_;
    EventSourceBase* events_ = nullptr;  // newest first
};

// Base of every event source: linked into its object so Close can end them all.
class EventSourceBase {
public:
    explicit EventSourceBase(ObjectCore* owner) : owner_(owner), next_(owner->events_) { owner->events_ = this; }
    EventSourceBase(const EventSourceBase&) = delete;
    EventSourceBase& operator=(const EventSourceBase&) = delete;
    // Drops every handler.
    virtual void End() noexcept = 0;

protected:
    ~EventSourceBase() = default;
    ObjectCore* owner_;

private:
    friend class ObjectCore;
    EventSourceBase* next_;
};

inline void ObjectCore::EndEventSources() noexcept {
    for (EventSourceBase* e = events_; e; e = e->next_) e->End();
}

class WeakRefControl;

// Reference count with a lazily made weak-reference block: the word holds count << 1,
// or the block's address | 1 once a weak reference was asked for.
class RefCount {
public:
    // Objects start with one reference, held by whoever made them.
    RefCount() = default;
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;
    inline ~RefCount();

    inline uint32_t AddRef() noexcept;
    // Answers the new count; 0 means the caller runs final release.
    inline uint32_t Release() noexcept;
    // From the start of final release no weak reference resolves, and references taken
    // during destruction never bring the count to 0 again.
    inline void BeginFinalRelease() noexcept;
    inline ComPtr<plat::IWeakReference> Weak(IInspectable* object);
    // References held now; only meaningful while the caller holds one itself.
    inline uint32_t Strong() const noexcept;

private:
    static constexpr uint32_t kGuard = 1u << 30;
    static WeakRefControl* Control(uintptr_t v) { return reinterpret_cast<WeakRefControl*>(v & ~uintptr_t(1)); }
    std::atomic<uintptr_t> word_{2};
};

template <class T>
concept HasClassNameFn = requires {
    T::RuntimeClassName();
};

template <class D>
std::u16string ClassNameOf() {
    if constexpr (HasClassNameFn<D>)
        return D::RuntimeClassName();
    else
        return std::u16string(D::kName);
}

template <class D>
concept HasQueryParts = requires(D& d, const GUID& riid, void** out) {
    { d.QueryParts(riid, out) } -> std::same_as<bool>;
};

// Hands p to an out slot with a reference taken through it.
template <class I>
HRESULT HandOut(I* p, void** out) noexcept {
    *out = p;
    p->AddRef();
    return S_OK;
}

// The root. D: the class; Ts: the interfaces it answers (their base interfaces too),
// with option markers among them. A class with an IInspectable interface is a runtime
// class: it also answers IInspectable and IWeakReferenceSource, and has a class name
// (D::kName, or D::RuntimeClassName()). Unless NonAgile, IAgileObject and a lazily made
// IMarshal. IClosable among Ts gives the class Close, which runs OnClose once.
template <class D, class... Ts>
class Object
    : public ObjectCore,
      public detail::Implements<typename detail::DropOptions<detail::TypeList<>, Ts...>::type>,
      public std::conditional_t<detail::AnyInspectable<typename detail::DropOptions<detail::TypeList<>, Ts...>::type>,
                                plat::IWeakReferenceSource, detail::NoBase<0>>,
      public std::conditional_t<!Contains<NonAgile, Ts...>, plat::IAgileObject, detail::NoBase<1>> {
    using Interfaces = typename detail::DropOptions<detail::TypeList<>, Ts...>::type;
    using Primary = typename detail::FirstOf<Interfaces>::type;

public:
    static constexpr bool kInspectable = detail::AnyInspectable<Interfaces>;
    static constexpr bool kAgile = !Contains<NonAgile, Ts...>;
    static constexpr bool kComposable = Contains<Composable, Ts...>;
    static constexpr bool kClosable = Contains<plat::IClosable, Ts...>;

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = QueryOwn(riid, out); hr != E_NOINTERFACE) return hr;
        if constexpr (kComposable)
            if (inner_) return inner_->QueryInterface(riid, out);
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return refs_.AddRef(); }
    uint32_t Release() override {
        uint32_t n = refs_.Release();
        if (n == 0) FinalRelease();
        return n;
    }

    // These answer IInspectable and IClosable in classes that have them, and are plain
    // members elsewhere.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
    // Identity members answer on a closed object too.
    HRESULT GetIids(uint32_t* count, GUID** iids) {
        return Guard([&] {
            CheckOut(count, iids);
            std::vector<GUID> ids;
            CollectIids(ids);
            CopyIids(ids, count, iids);
        });
    }
    HRESULT GetRuntimeClassName(HSTRING* name) {
        if (!name) return E_POINTER;
        *name = nullptr;
        return Guard([&] { *name = plat::HString(ClassNameOf<D>()).Detach(); });
    }
    HRESULT GetTrustLevel(TrustLevel* level) { return rt::Get(level, BaseTrust); }
    HRESULT GetWeakReference(plat::IWeakReference** out) {
        return Call(out, [&] { return WeakReference(); });
    }
    HRESULT Close() { return CloseObject(); }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

    Primary* Identity() noexcept { return static_cast<Primary*>(this); }
    IInspectable* AsInspectable() noexcept requires kInspectable { return Identity(); }
    // References held now; only meaningful while the caller holds one itself.
    uint32_t References() const noexcept { return refs_.Strong(); }

    // Weak reference for the object's own use (handlers it registers): no closed check.
    ComPtr<plat::IWeakReference> WeakReference() requires kInspectable { return refs_.Weak(AsInspectable()); }

    // The object's own interfaces, without the inner object's.
    HRESULT QueryOwn(REFIID riid, void** out) noexcept {
        if (riid == IUnknown::iid || (kInspectable && riid == IInspectable::iid)) return HandOut(Identity(), out);
        if constexpr (kInspectable)
            if (riid == plat::IWeakReferenceSource::iid)
                return HandOut(static_cast<plat::IWeakReferenceSource*>(this), out);
        if constexpr (kAgile) {
            if (riid == plat::IAgileObject::iid) return HandOut(static_cast<plat::IAgileObject*>(this), out);
            if (riid == plat::IMarshal::iid) return QueryFreeThreadedMarshaler(marshaler_, Identity(), out);
        }
        if (void* p = detail::FindInterface(Interfaces{}, riid, this)) {
            *out = p;
            AddRef();
            return S_OK;
        }
        if constexpr (HasQueryParts<D>)
            if (static_cast<D*>(this)->QueryParts(riid, out)) return S_OK;
        return E_NOINTERFACE;
    }

protected:
    Object() = default;
    ~Object() override {
        if constexpr (kAgile)
            if (IUnknown* m = marshaler_.exchange(nullptr)) m->Release();
    }

    bool ClosesOnRelease() const noexcept override { return kClosable; }

    // Own ids first, then those of the levels derived from this one in front of them.
    virtual void CollectIids(std::vector<GUID>& ids) const {
        detail::AppendIids(Interfaces{}, ids);
        if constexpr (kInspectable) ids.push_back(plat::IWeakReferenceSource::iid);
    }

    // Composition over the class named className, whose composable factory IFactory
    // makes an instance through CreateInstance(outer, inner, instance): the inner object
    // answers every interface this class does not. Called once, from the constructor.
    template <class IFactory>
    void ComposeOver(std::u16string_view className) requires kComposable {
        plat::HString name(className);
        ComPtr<IFactory> factory;
        plat::ThrowIfFailed(RoGetActivationFactory(name.Get(), iid_of<IFactory>, factory.PutVoid()));
        ComPtr<IInspectable> inner;
        using Instance = std::remove_pointer_t<
            std::remove_pointer_t<typename detail::LastArg<decltype(&IFactory::CreateInstance)>::type>>;
        ComPtr<Instance> instance;  // counts on this object; not kept
        plat::ThrowIfFailed(factory->CreateInstance(AsInspectable(), inner.Put(), instance.Put()));
        inner_ = std::move(inner);
    }
    const ComPtr<IInspectable>& Inner() const noexcept requires kComposable { return inner_; }

    static void CopyIids(const std::vector<GUID>& ids, uint32_t* count, GUID** iids) {
        *iids = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * ids.size()));
        if (!*iids) plat::Throw(E_OUTOFMEMORY);
        std::copy(ids.begin(), ids.end(), *iids);
        *count = static_cast<uint32_t>(ids.size());
    }

private:
    void FinalRelease() noexcept {
        refs_.BeginFinalRelease();
        if constexpr (kAgile)
            if (IUnknown* m = marshaler_.exchange(nullptr)) m->Release();
        if (ClosesOnRelease()) CloseObject();
        delete static_cast<D*>(this);
    }

    RefCount refs_;
    [[no_unique_address]] std::conditional_t<kAgile, std::atomic<IUnknown*>, detail::NoBase<2>> marshaler_{};
    [[no_unique_address]] std::conditional_t<kComposable, ComPtr<IInspectable>, detail::NoBase<3>> inner_{};
};

// A runtime class derived from another one of its component (Base, itself made from
// Object), adding the interfaces Is. A close body overrides OnClose and calls the base's.
template <class D, class Base, class... Is>
class Extends : public Base, public Is... {
public:
    using Base::Base;

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (void* p = detail::FindInterface<Is...>(riid, this)) {
            *out = p;
            AddRef();
            return S_OK;
        }
        return Base::QueryInterface(riid, out);
    }
    uint32_t AddRef() override { return Base::AddRef(); }
    uint32_t Release() override { return Base::Release(); }
    HRESULT GetIids(uint32_t* count, GUID** iids) override { return Base::GetIids(count, iids); }
    HRESULT GetRuntimeClassName(HSTRING* name) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        return Guard([&] { *name = plat::HString(ClassNameOf<D>()).Detach(); });
    }
    HRESULT GetTrustLevel(TrustLevel* level) override { return Base::GetTrustLevel(level); }
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
    HRESULT Close() { return this->CloseObject(); }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

protected:
    Extends() = default;

    bool ClosesOnRelease() const noexcept override {
        return Contains<plat::IClosable, Is...> || Base::ClosesOnRelease();
    }
    void CollectIids(std::vector<GUID>& ids) const override {
        (ids.push_back(iid_of<Is>), ...);
        Base::CollectIids(ids);
    }
};

// An interface part of another object, its outer, which counts it: the part has no
// count of its own. With Aggregated among Is its identity is the outer's too (IUnknown,
// IInspectable's members and every id it does not answer go to the outer); otherwise it
// answers IUnknown and its own interfaces itself.
template <class D, class... Ts>
class Part : public detail::Implements<typename detail::DropOptions<detail::TypeList<>, Ts...>::type> {
    using Interfaces = typename detail::DropOptions<detail::TypeList<>, Ts...>::type;
    using Primary = typename detail::FirstOf<Interfaces>::type;
    static constexpr bool kAggregated = Contains<Aggregated, Ts...>;

public:
    explicit Part(IUnknown* outer) noexcept : outer_(outer) {}
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (void* p = detail::FindInterface(Interfaces{}, riid, this)) {
            *out = p;
            AddRef();
            return S_OK;
        }
        if constexpr (kAggregated) {
            return outer_->QueryInterface(riid, out);
        } else {
            if (riid == IUnknown::iid) return HandOut(static_cast<Primary*>(this), out);
            return E_NOINTERFACE;
        }
    }
    uint32_t AddRef() override { return outer_->AddRef(); }
    uint32_t Release() override { return outer_->Release(); }

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
    HRESULT GetIids(uint32_t* count, GUID** iids) { return Outer()->GetIids(count, iids); }
    HRESULT GetRuntimeClassName(HSTRING* name) { return Outer()->GetRuntimeClassName(name); }
    HRESULT GetTrustLevel(TrustLevel* level) { return Outer()->GetTrustLevel(level); }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

protected:
    ~Part() = default;
    IUnknown* OuterUnknown() const noexcept { return outer_; }

private:
    // An inspectable part's outer is inspectable: it answers the same identity.
    IInspectable* Outer() const noexcept { return static_cast<IInspectable*>(outer_); }
    IUnknown* outer_;  // not owned: the outer owns this part
};

// Weak-reference control block. It owns the strong count once a weak reference exists
// and outlives the object while weak references do.
class WeakRefControl final : public Object<WeakRefControl, plat::IWeakReference, NonAgile> {
public:
    // Its own count is the weak count, with one held by the object itself.
    WeakRefControl(IInspectable* object, uint32_t strong) : object_(object), strong_(strong) {}

    HRESULT Resolve(REFIID riid, IInspectable** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        uint32_t s = strong_.load(std::memory_order_relaxed);
        do {
            if (s == 0) return S_OK;
        } while (!strong_.compare_exchange_weak(s, s + 1, std::memory_order_acquire));
        if (dead_.load(std::memory_order_acquire)) {
            // Final release has begun; the count is its guard value, not a real one.
            strong_.fetch_sub(1, std::memory_order_relaxed);
            return S_OK;
        }
        HRESULT hr = object_->QueryInterface(riid, reinterpret_cast<void**>(out));
        object_->Release();  // the count taken above; QueryInterface added its own
        return hr;
    }

    void MarkCount(uint32_t strong) { strong_.store(strong, std::memory_order_relaxed); }
    uint32_t Strong() const { return strong_.load(std::memory_order_acquire); }
    uint32_t StrongAddRef() { return strong_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t StrongRelease() { return strong_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    void MarkDead(uint32_t guard) {
        dead_.store(true, std::memory_order_release);
        strong_.store(guard, std::memory_order_release);
    }

private:
    IInspectable* object_;
    std::atomic<uint32_t> strong_;
    std::atomic<bool> dead_{false};
};

// Also reached when a constructor throws after handing out a weak reference: the block
// must stop resolving before the object's memory goes.
RefCount::~RefCount() {
    if (uintptr_t v = word_.load(std::memory_order_relaxed); v & 1) {
        Control(v)->MarkDead(kGuard);
        Control(v)->Release();
    }
}

uint32_t RefCount::AddRef() noexcept {
    uintptr_t v = word_.load(std::memory_order_relaxed);
    for (;;) {
        if (v & 1) return Control(v)->StrongAddRef();
        if (word_.compare_exchange_weak(v, v + 2, std::memory_order_relaxed)) return static_cast<uint32_t>(v >> 1) + 1;
    }
}

uint32_t RefCount::Release() noexcept {
    uintptr_t v = word_.load(std::memory_order_relaxed);
    for (;;) {
        if (v & 1) return Control(v)->StrongRelease();
        if (word_.compare_exchange_weak(v, v - 2, std::memory_order_acq_rel)) return static_cast<uint32_t>(v >> 1) - 1;
    }
}

void RefCount::BeginFinalRelease() noexcept {
    uintptr_t v = word_.load(std::memory_order_acquire);
    if (v & 1)
        Control(v)->MarkDead(kGuard);
    else
        word_.store(uintptr_t(kGuard) << 1, std::memory_order_relaxed);
}

uint32_t RefCount::Strong() const noexcept {
    uintptr_t v = word_.load(std::memory_order_acquire);
    return (v & 1) ? Control(v)->Strong() : static_cast<uint32_t>(v >> 1);
}

ComPtr<plat::IWeakReference> RefCount::Weak(IInspectable* object) {
    uintptr_t v = word_.load(std::memory_order_acquire);
    if (!(v & 1)) {
        auto control = std::make_unique<WeakRefControl>(object, 0);
        for (;;) {
            auto tagged = reinterpret_cast<uintptr_t>(control.get()) | 1;
            // The block takes over the count as it stands at the exchange.
            if ((v >> 1) >= kGuard)
                control->MarkDead(kGuard);  // asked for during destruction: never resolves
            else
                control->MarkCount(static_cast<uint32_t>(v >> 1));
            if (word_.compare_exchange_weak(v, tagged, std::memory_order_acq_rel)) {
                v = tagged;
                control.release();  // owned through the tagged word from now on
                break;
            }
            if (v & 1) break;  // another thread made one first; ours is freed
        }
    }
    return ComPtr<plat::IWeakReference>(Control(v));
}

// Makes an object; the answer holds its first reference.
template <class D, class... A>
ComPtr<D> Make(A&&... args) {
    return ComPtr<D>::Attach(new D(std::forward<A>(args)...));
}

// Agile references: without apartments a strong reference is usable on any thread.
template <class I>
using AgileRef = ComPtr<I>;

}  // namespace rt
