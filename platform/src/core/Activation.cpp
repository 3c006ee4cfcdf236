#include "Builtins.h"
#include "Faults.h"

#include <platform/Activation.h>
#include <platform/HString.h>
#include <platform/sim/Sim.h>
#include <runtime/Object.h>

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace plat::detail {
namespace {

struct Library {
    std::string path;
    void* handle = nullptr;  // loaded on first use, under the registry's lock
    DllGetActivationFactoryFn getFactory = nullptr;
};

struct ClassRegistration {
    Library* library = nullptr;  // null for the platform's own classes
    HRESULT (*builtin)(IActivationFactory**) = nullptr;
};

// Lookups by a string view, so an activation allocates no key.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const noexcept { return std::hash<std::u16string_view>{}(s); }
};

class Registry {
public:
    Registry() {
        for (const rt::ClassEntry& e : kBuiltinClasses) classes_[std::u16string(e.name)] = {nullptr, e.makeFactory};
    }

    void Register(std::u16string name, std::string path) {
        std::lock_guard lock(mutex_);
        Library& lib = libraries_[path];  // nodes stay put, so registrations may point at them
        lib.path = std::move(path);
        classes_[std::move(name)] = {&lib, nullptr};
    }

    HRESULT GetFactory(std::u16string_view name, IActivationFactory** out) {
        ClassRegistration reg;
        DllGetActivationFactoryFn get = nullptr;
        {
            std::lock_guard lock(mutex_);
            auto it = classes_.find(name);
            if (it == classes_.end()) return REGDB_E_CLASSNOTREG;
            reg = it->second;
            if (!reg.builtin)
                if (HRESULT hr = Load(*reg.library, &get); FAILED(hr)) return hr;
        }
        if (reg.builtin) return reg.builtin(out);
        HStringReference id(name.data(), name.size());
        return get(id.Get(), out);
    }

private:
    // Libraries stay loaded for the life of the process: objects they made may live on.
    // Called with the lock held.
    static HRESULT Load(Library& lib, DllGetActivationFactoryFn* get) {
        if (!lib.handle) {
            void* h = dlopen(Resolve(lib.path).c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!h) return E_MOD_NOT_FOUND;
            auto fn = reinterpret_cast<DllGetActivationFactoryFn>(dlsym(h, "DllGetActivationFactory"));
            if (!fn) {
                dlclose(h);
                return E_PROC_NOT_FOUND;
            }
            lib.handle = h;
            lib.getFactory = fn;
        }
        *get = lib.getFactory;
        return S_OK;
    }

    // Relative paths name files beside the running program, as an application package's do.
    static std::string Resolve(const std::string& path) {
        if (!path.empty() && path[0] == '/') return path;
        std::string exe(4096, '\0');
        ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
        if (n <= 0) return path;
        exe.resize(size_t(n));
        return exe.substr(0, exe.rfind('/') + 1) + path;
    }

    std::mutex mutex_;
    std::unordered_map<std::u16string, ClassRegistration, NameHash, std::equal_to<>> classes_;
    std::unordered_map<std::string, Library> libraries_;
};

Registry& TheRegistry() {
    static Registry& registry = *new Registry;  // reachable until exit; never torn down under a caller
    return registry;
}

// The free-threaded marshaler, aggregated into its outer object: its own unknown
// counts the marshaler, its IMarshal counts on the outer.
class MarshalView final : public rt::Part<MarshalView, IMarshal, rt::Aggregated> {
public:
    using Part::Part;
    HRESULT GetMarshalSizeMax(REFIID, void*, uint32_t, void*, uint32_t, uint32_t*) override { return E_NOTIMPL; }
    HRESULT ReleaseMarshalData(void*) override { return E_NOTIMPL; }
    HRESULT DisconnectObject(uint32_t) override { return S_OK; }
};

class FreeThreadedMarshaler final : public rt::Object<FreeThreadedMarshaler, IUnknown, rt::NonAgile> {
public:
    explicit FreeThreadedMarshaler(IUnknown* outer) : view_(outer) {}

    bool QueryParts(REFIID riid, void** out) {
        if (riid != IMarshal::iid) return false;
        rt::HandOut(static_cast<IMarshal*>(&view_), out);
        return true;
    }

private:
    MarshalView view_;
};

}  // namespace
}  // namespace plat::detail

extern "C" {

HRESULT RoRegisterActivatableClass(const char16_t* className, const char* libraryPath) {
    return rt::Guard([&] {
        if (!className || !libraryPath) plat::Throw(E_POINTER);
        if (!*className || !*libraryPath) plat::Throw(E_INVALIDARG);
        plat::detail::TheRegistry().Register(className, libraryPath);
    });
}

HRESULT RoGetActivationFactory(HSTRING className, REFIID riid, void** factory) {
    return rt::Guard([&] {
        rt::CheckOut(factory);
        if (WindowsGetStringLen(className) == 0) plat::Throw(E_INVALIDARG);
        plat::detail::FaultPoint("RoGetActivationFactory");
        plat::ComPtr<plat::IActivationFactory> f;
        plat::ThrowIfFailed(plat::detail::TheRegistry().GetFactory(plat::View(className), f.Put()));
        plat::ThrowIfFailed(f->QueryInterface(riid, factory));
    });
}

HRESULT RoActivateInstance(HSTRING className, IInspectable** instance) {
    return rt::Guard([&] {
        rt::CheckOut(instance);
        plat::ComPtr<plat::IActivationFactory> f;
        // Both answers pass through as they are: each call reported its own failure.
        if (HRESULT hr = RoGetActivationFactory(className, plat::IActivationFactory::iid, f.PutVoid()); FAILED(hr))
            return hr;
        return f->ActivateInstance(instance);
    });
}

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler) {
    return rt::Call(marshaler, [&] {
        if (!outer) plat::Throw(E_INVALIDARG);
        return rt::Make<plat::detail::FreeThreadedMarshaler>(outer);
    });
}

}  // extern "C"
