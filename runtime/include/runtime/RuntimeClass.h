// The one template every runtime class is made from: interface table, atomic count,
// weak references, agility, the closed flag and the public-member boundary.
#pragma once

#include <platform/Activation.h>
#include <platform/ComPtr.h>
#include <platform/Errors.h>
#include <platform/Foundation.h>
#include <platform/HString.h>
#include <platform/Xaml.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace rt {

using plat::ComPtr;

// Live objects and factories of this module (each library has its own copy: symbols
// are hidden). DllCanUnloadNow reads it.
inline std::atomic<int32_t>& ModuleObjectCount() {
    static std::atomic<int32_t> count{0};
    return count;
}

// The HRESULT an exception stands for at the boundary.
inline HRESULT CurrentExceptionCode() noexcept {
    try {
        throw;
    } catch (const plat::hresult_error& e) {
        return e.code();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::invalid_argument&) {
        return E_INVALIDARG;
    } catch (const std::out_of_range&) {
        return E_BOUNDS;
    } catch (...) {
        return E_FAIL;
    }
}

// Runs body, turning what it throws into a code. A body may answer an HRESULT of its
// own (S_FALSE, say) or nothing.
template <class F>
HRESULT Guard(F&& body) noexcept {
    try {
        if constexpr (std::is_same_v<decltype(body()), HRESULT>) {
            return body();
        } else {
            body();
            return S_OK;
        }
    } catch (...) {
        return CurrentExceptionCode();
    }
}

template <class T>
concept HasAsInspectable = requires(T* t) { t->AsInspectable(); };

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

// Common state of every object: closed flag and the event sources' shared lock.
class ObjectCore {
public:
    ObjectCore() { ModuleObjectCount().fetch_add(1, std::memory_order_relaxed); }
    ObjectCore(const ObjectCore&) = delete;
    ObjectCore& operator=(const ObjectCore&) = delete;
    virtual ~ObjectCore() { ModuleObjectCount().fetch_sub(1, std::memory_order_relaxed); }

    bool IsClosed() const noexcept { return closed_.load(std::memory_order_relaxed); }

    // The public-member boundary: closed check, out value emptied, body run, exception
    // turned into its code; a null out pointer gives E_POINTER.
    template <class T, class F>
    HRESULT Call(T* out, F&& body) noexcept {
        if (!out) return E_POINTER;
        Out<T>::Clear(out);
        if (IsClosed()) return RO_E_CLOSED;
        return Guard([&] { Out<T>::Store(out, body()); });
    }
    template <class F>
    HRESULT Call(F&& body) noexcept {
        if (IsClosed()) return RO_E_CLOSED;
        return Guard(std::forward<F>(body));
    }

    std::mutex& EventLock() noexcept { return eventLock_; }

protected:
    bool MarkClosed() noexcept { return closed_.exchange(true); }
    void EndEventSources() noexcept;

private:
    friend class EventSourceBase;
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

// Reference counting and QueryInterface for plain IUnknown-based objects that are no
// runtime class: delegates, weak-reference blocks, the platform's aggregated parts.
template <class Self, class I>
class UnknownObject : public I {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IUnknown::iid || riid == iid_of<I>) {
            *out = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() override {
        uint32_t n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0) delete static_cast<Self*>(this);
        return n;
    }

protected:
    UnknownObject() = default;
    UnknownObject(const UnknownObject&) = delete;
    UnknownObject& operator=(const UnknownObject&) = delete;
    virtual ~UnknownObject() = default;

private:
    std::atomic<uint32_t> refs_{1};
};

// Weak-reference control block. It owns the strong count once a weak reference exists
// and outlives the object while weak references do.
class WeakRefControl final : public UnknownObject<WeakRefControl, plat::IWeakReference> {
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

// Reference count with a lazily made weak-reference block: the word holds count << 1,
// or the block's address | 1 once a weak reference was asked for.
class RefCount {
public:
    // Objects start with one reference, held by whoever made them.
    RefCount() = default;
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;
    ~RefCount() {
        if (uintptr_t v = word_.load(std::memory_order_relaxed); v & 1) Control(v)->Release();
    }

    uint32_t AddRef() noexcept {
        uintptr_t v = word_.load(std::memory_order_relaxed);
        for (;;) {
            if (v & 1) return Control(v)->StrongAddRef();
            if (word_.compare_exchange_weak(v, v + 2, std::memory_order_relaxed))
                return static_cast<uint32_t>(v >> 1) + 1;
        }
    }
    // Answers the new count; 0 means the caller runs final release.
    uint32_t Release() noexcept {
        uintptr_t v = word_.load(std::memory_order_relaxed);
        for (;;) {
            if (v & 1) return Control(v)->StrongRelease();
            if (word_.compare_exchange_weak(v, v - 2, std::memory_order_acq_rel))
                return static_cast<uint32_t>(v >> 1) - 1;
        }
    }
    // From the start of final release no weak reference resolves, and references taken
    // during destruction never bring the count to 0 again.
    void BeginFinalRelease() noexcept {
        uintptr_t v = word_.load(std::memory_order_acquire);
        if (v & 1)
            Control(v)->MarkDead(kGuard);
        else
            word_.store(uintptr_t(kGuard) << 1, std::memory_order_relaxed);
    }

    ComPtr<plat::IWeakReference> Weak(IInspectable* object) {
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
                    control.release();
                    break;
                }
                if (v & 1) break;  // another thread made one first; ours is freed
            }
        }
        return ComPtr<plat::IWeakReference>(Control(v));
    }

private:
    static constexpr uint32_t kGuard = 1u << 30;
    static WeakRefControl* Control(uintptr_t v) { return reinterpret_cast<WeakRefControl*>(v & ~uintptr_t(1)); }
    std::atomic<uintptr_t> word_{2};
};

// Trait: is I among Is?
template <class I, class... Is>
inline constexpr bool Contains = (std::is_same_v<I, Is> || ...);

template <class First, class... Rest>
struct FirstOf {
    using type = First;
};

template <class T>
concept HasOnClose = requires(T& t) { t.OnClose(); };

template <class T>
concept HasClassNameFn = requires { T::RuntimeClassName(); };

template <class D>
std::u16string ClassNameOf() {
    if constexpr (HasClassNameFn<D>)
        return D::RuntimeClassName();
    else
        return std::u16string(D::kName);
}

// D: the class; Is: the interfaces it answers beside IInspectable, IWeakReferenceSource,
// IAgileObject and IMarshal. IClosable among Is gives the class Close, which runs
// D::OnClose once.
template <class D, class... Is>
class RuntimeClass : public ObjectCore, public Is..., public plat::IWeakReferenceSource, public plat::IAgileObject {
    using Primary = typename FirstOf<Is...>::type;

public:
    static constexpr bool kClosable = Contains<plat::IClosable, Is...>;

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = QueryOwn(riid, out); hr != E_NOINTERFACE) return hr;
        if (inner_) return inner_->QueryInterface(riid, out);
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return refs_.AddRef(); }
    uint32_t Release() override {
        uint32_t n = refs_.Release();
        if (n == 0) FinalRelease();
        return n;
    }

    HRESULT GetIids(uint32_t* count, GUID** iids) override {
        if (!count || !iids) return E_POINTER;
        constexpr GUID own[] = {iid_of<Is>..., plat::IWeakReferenceSource::iid};
        return CopyIids(own, sizeof(own) / sizeof(own[0]), count, iids);
    }
    HRESULT GetRuntimeClassName(HSTRING* name) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        return Guard([&] { *name = plat::HString(ClassNameOf<D>()).Detach(); });
    }
    HRESULT GetTrustLevel(TrustLevel* level) override {
        if (!level) return E_POINTER;
        *level = BaseTrust;
        return S_OK;
    }

    HRESULT GetWeakReference(plat::IWeakReference** out) override {
        return Call(out, [&] { return WeakReference(); });
    }

    // Answers IClosable::Close when the class lists IClosable; it overrides nothing
    // otherwise.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winconsistent-missing-override"
#endif
    HRESULT Close() {
        if (MarkClosed()) return S_OK;
        return Guard([&] {
            if constexpr (HasOnClose<D>) static_cast<D*>(this)->OnClose();
            EndEventSources();
        });
    }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

    IInspectable* AsInspectable() noexcept { return static_cast<Primary*>(this); }
    // Weak reference for the object's own use (handlers it registers): no closed check.
    ComPtr<plat::IWeakReference> WeakReference() { return refs_.Weak(AsInspectable()); }

    // The object's own interfaces, without the inner object's.
    HRESULT QueryOwn(REFIID riid, void** out) noexcept {
        if (riid == IUnknown::iid || riid == IInspectable::iid)
            return Hand(static_cast<IInspectable*>(AsInspectable()), out);
        if (riid == plat::IWeakReferenceSource::iid) return Hand(static_cast<plat::IWeakReferenceSource*>(this), out);
        if (riid == plat::IAgileObject::iid) return Hand(static_cast<plat::IAgileObject*>(this), out);
        if (riid == plat::IMarshal::iid) return QueryMarshal(out);
        HRESULT hr = E_NOINTERFACE;
        ((hr == E_NOINTERFACE && riid == iid_of<Is> ? (hr = Hand(static_cast<Is*>(this), out)) : hr), ...);
        return hr;
    }

protected:
    RuntimeClass() = default;
    ~RuntimeClass() override {
        if (IUnknown* m = marshaler_.exchange(nullptr)) m->Release();
    }

    // Composition over "Windows.UI.Xaml.DependencyObject": the inner object answers
    // every interface this class does not. Called once, from the constructor.
    void ComposeOverDependencyObject() {
        plat::HStringReference name(u"Windows.UI.Xaml.DependencyObject");
        ComPtr<plat::IDependencyObjectFactory> factory;
        plat::ThrowIfFailed(RoGetActivationFactory(name.Get(), plat::IDependencyObjectFactory::iid, factory.PutVoid()));
        ComPtr<IInspectable> inner;
        ComPtr<plat::IDependencyObject> instance;  // counts on this object; not kept
        plat::ThrowIfFailed(factory->CreateInstance(AsInspectable(), inner.Put(), instance.Put()));
        inner_ = std::move(inner);
    }
    const ComPtr<IInspectable>& Inner() const noexcept { return inner_; }

private:
    template <class I>
    HRESULT Hand(I* p, void** out) noexcept {
        *out = p;
        AddRef();
        return S_OK;
    }

    static HRESULT CopyIids(const GUID* own, uint32_t n, uint32_t* count, GUID** iids) {
        *count = 0;
        *iids = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * n));
        if (!*iids) return E_OUTOFMEMORY;
        for (uint32_t i = 0; i < n; ++i) (*iids)[i] = own[i];
        *count = n;
        return S_OK;
    }

    HRESULT QueryMarshal(void** out) noexcept { return QueryFreeThreadedMarshaler(marshaler_, AsInspectable(), out); }

    void FinalRelease() noexcept {
        refs_.BeginFinalRelease();
        if (IUnknown* m = marshaler_.exchange(nullptr)) m->Release();
        if constexpr (kClosable) Close();
        delete static_cast<D*>(this);
    }

    RefCount refs_;
    std::atomic<IUnknown*> marshaler_{nullptr};  // the inner unknown of the marshaler
    ComPtr<IInspectable> inner_;
};

// A runtime class derived from another one of its component (Base, itself made from
// RuntimeClass), adding the interfaces Is. The base's OnClose, made virtual there, is
// the hook a derived close body overrides.
template <class D, class Base, class... Is>
class Extends : public Base, public Is... {
public:
    using Base::Base;

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = E_NOINTERFACE;
        ((hr == E_NOINTERFACE && riid == iid_of<Is> ? (hr = Hand(static_cast<Is*>(this), out)) : hr), ...);
        return hr == E_NOINTERFACE ? Base::QueryInterface(riid, out) : hr;
    }
    uint32_t AddRef() override { return Base::AddRef(); }
    uint32_t Release() override { return Base::Release(); }
    HRESULT GetIids(uint32_t* count, GUID** iids) override {
        if (!count || !iids) return E_POINTER;
        uint32_t baseCount = 0;
        GUID* baseIids = nullptr;
        if (HRESULT hr = Base::GetIids(&baseCount, &baseIids); FAILED(hr)) return hr;
        constexpr GUID own[] = {iid_of<Is>...};
        constexpr uint32_t n = sizeof...(Is);
        *count = 0;
        *iids = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * (n + baseCount)));
        if (*iids) {
            for (uint32_t i = 0; i < n; ++i) (*iids)[i] = own[i];
            for (uint32_t i = 0; i < baseCount; ++i) (*iids)[n + i] = baseIids[i];
            *count = n + baseCount;
        }
        CoTaskMemFree(baseIids);
        return *iids ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetRuntimeClassName(HSTRING* name) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        return Guard([&] { *name = plat::HString(ClassNameOf<D>()).Detach(); });
    }
    HRESULT GetTrustLevel(TrustLevel* level) override { return Base::GetTrustLevel(level); }

protected:
    Extends() = default;

private:
    template <class I>
    HRESULT Hand(I* p, void** out) noexcept {
        *out = p;
        AddRef();
        return S_OK;
    }
};

// Makes an object; the answer holds its first reference.
template <class D, class... A>
ComPtr<D> Make(A&&... args) {
    return ComPtr<D>::Attach(new D(std::forward<A>(args)...));
}

// Agile references: without apartments a strong reference is usable on any thread.
template <class I>
using AgileRef = ComPtr<I>;

}  // namespace rt
