#include "Builtins.h"
#include "Faults.h"

#include <platform/Activation.h>
#include <platform/HString.h>
#include <platform/sim/Sim.h>
#include <runtime/RuntimeClass.h>

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace plat::detail {
namespace {

struct Library {
    void* handle = nullptr;
    DllGetActivationFactoryFn getFactory = nullptr;
};

struct ClassRegistration {
    std::string library;                              // empty for the platform's own classes
    HRESULT (*builtin)(IActivationFactory**) = nullptr;
};

class Registry {
public:
    Registry() {
        classes_[u"Windows.UI.Xaml.DependencyObject"] = {{}, &MakeDependencyObjectFactory};
        classes_[u"Windows.Storage.Streams.Buffer"] = {{}, &MakeBufferFactory};
        classes_[u"Windows.Graphics.Display.DisplayInformation"] = {{}, &MakeDisplayInformationFactory};
        classes_[u"Windows.Media.Devices.MediaDevice"] = {{}, &MakeMediaDeviceFactory};
    }

    void Register(std::u16string name, std::string library) {
        std::lock_guard lock(mutex_);
        classes_[std::move(name)] = {std::move(library), nullptr};
    }

    HRESULT GetFactory(std::u16string_view name, IActivationFactory** out) {
        ClassRegistration reg;
        {
            std::lock_guard lock(mutex_);
            auto it = classes_.find(std::u16string(name));
            if (it == classes_.end()) return REGDB_E_CLASSNOTREG;
            reg = it->second;
        }
        if (reg.builtin) return reg.builtin(out);
        DllGetActivationFactoryFn get = nullptr;
        if (HRESULT hr = Load(reg.library, &get); FAILED(hr)) return hr;
        HStringReference id(name.data(), name.size());
        return get(id.Get(), out);
    }

private:
    // Libraries stay loaded for the life of the process: objects they made may live on.
    HRESULT Load(const std::string& path, DllGetActivationFactoryFn* get) {
        std::lock_guard lock(mutex_);
        Library& lib = libraries_[path];
        if (!lib.handle) {
            void* h = dlopen(Resolve(path).c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!h) return E_MOD_NOT_FOUND;
            auto fn = reinterpret_cast<DllGetActivationFactoryFn>(dlsym(h, "DllGetActivationFactory"));
            if (!fn) {
                dlclose(h);
                return E_PROC_NOT_FOUND;
            }
            lib = {h, fn};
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
    std::unordered_map<std::u16string, ClassRegistration> classes_;
    std::unordered_map<std::string, Library> libraries_;
};

Registry& TheRegistry() {
    static Registry& registry = *new Registry;  // reachable until exit; never torn down under a caller
    return registry;
}

// The free-threaded marshaler, aggregated into its outer object: its own unknown
// counts the marshaler, its IMarshal counts on the outer.
class FreeThreadedMarshaler final : public rt::UnknownObject<FreeThreadedMarshaler, IUnknown> {
public:
    explicit FreeThreadedMarshaler(IUnknown* outer) : outer_(outer) {}

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (out && riid == IMarshal::iid) {
            *out = &view_;
            outer_->AddRef();
            return S_OK;
        }
        return UnknownObject::QueryInterface(riid, out);
    }

private:
    struct View final : IMarshal {
        FreeThreadedMarshaler* self;
        explicit View(FreeThreadedMarshaler* s) : self(s) {}
        virtual ~View() = default;
        HRESULT QueryInterface(REFIID riid, void** out) override { return self->outer_->QueryInterface(riid, out); }
        uint32_t AddRef() override { return self->outer_->AddRef(); }
        uint32_t Release() override { return self->outer_->Release(); }
        HRESULT GetMarshalSizeMax(REFIID, void*, uint32_t, void*, uint32_t, uint32_t*) override { return E_NOTIMPL; }
        HRESULT ReleaseMarshalData(void*) override { return E_NOTIMPL; }
        HRESULT DisconnectObject(uint32_t) override { return S_OK; }
    };

    IUnknown* outer_;
    View view_{this};
};

}  // namespace
}  // namespace plat::detail

extern "C" {

HRESULT RoRegisterActivatableClass(const char16_t* className, const char* libraryPath) {
    if (!className || !libraryPath) return E_POINTER;
    if (!*className || !*libraryPath) return E_INVALIDARG;
    return rt::Guard([&] { plat::detail::TheRegistry().Register(className, libraryPath); });
}

HRESULT RoGetActivationFactory(HSTRING className, REFIID riid, void** factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    if (WindowsGetStringLen(className) == 0) return E_INVALIDARG;
    if (HRESULT hr = plat::detail::CheckFault("RoGetActivationFactory"); FAILED(hr)) return hr;
    return rt::Guard([&] {
        plat::ComPtr<plat::IActivationFactory> f;
        plat::ThrowIfFailed(plat::detail::TheRegistry().GetFactory(plat::View(className), f.Put()));
        plat::ThrowIfFailed(f->QueryInterface(riid, factory));
    });
}

HRESULT RoActivateInstance(HSTRING className, IInspectable** instance) {
    if (!instance) return E_POINTER;
    *instance = nullptr;
    plat::ComPtr<plat::IActivationFactory> f;
    if (HRESULT hr = RoGetActivationFactory(className, plat::IActivationFactory::iid, f.PutVoid()); FAILED(hr))
        return hr;
    return f->ActivateInstance(instance);
}

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshaler) {
    if (!marshaler) return E_POINTER;
    *marshaler = nullptr;
    if (!outer) return E_INVALIDARG;
    return rt::Guard([&] { *marshaler = static_cast<IUnknown*>(new plat::detail::FreeThreadedMarshaler(outer)); });
}

}  // extern "C"
