// "Windows.UI.Xaml.DependencyObject": a composable base class. Its inner object counts
// itself; the IDependencyObject it answers counts on the controlling (outer) object.
#include "Builtins.h"
#include "Faults.h"

#include <platform/Xaml.h>
#include <runtime/Factories.h>

namespace plat::detail {
namespace {

class DependencyObjectInner final : public rt::UnknownObject<DependencyObjectInner, IInspectable> {
public:
    explicit DependencyObjectInner(IInspectable* outer) : controlling_(outer ? outer : this) {
        ThrowIfFailed(PlatGetUiDispatcher(dispatcher_.Put()));
        rt::ModuleObjectCount().fetch_add(1);
    }
    ~DependencyObjectInner() override { rt::ModuleObjectCount().fetch_sub(1); }

    // Non-delegating: the outer object passes every id it does not answer here.
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (out && riid == IDependencyObject::iid) {
            *out = static_cast<IDependencyObject*>(&view_);
            view_.AddRef();
            return S_OK;
        }
        return UnknownObject::QueryInterface(riid, out);
    }
    HRESULT GetIids(uint32_t* count, GUID** iids) override {
        if (!count || !iids) return E_POINTER;
        *count = 0;
        *iids = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
        if (!*iids) return E_OUTOFMEMORY;
        (*iids)[0] = IDependencyObject::iid;
        *count = 1;
        return S_OK;
    }
    HRESULT GetRuntimeClassName(HSTRING* name) override {
        if (!name) return E_POINTER;
        return WindowsCreateString(u"Windows.UI.Xaml.DependencyObject", 32, name);
    }
    HRESULT GetTrustLevel(TrustLevel* level) override {
        if (!level) return E_POINTER;
        *level = BaseTrust;
        return S_OK;
    }

    IDependencyObject* View() { return &view_; }

private:
    struct DependencyObjectView final : IDependencyObject {
        DependencyObjectInner* self;
        explicit DependencyObjectView(DependencyObjectInner* s) : self(s) {}
        virtual ~DependencyObjectView() = default;
        HRESULT QueryInterface(REFIID riid, void** out) override {
            return self->controlling_->QueryInterface(riid, out);
        }
        uint32_t AddRef() override { return self->controlling_->AddRef(); }
        uint32_t Release() override { return self->controlling_->Release(); }
        HRESULT GetIids(uint32_t* count, GUID** iids) override { return self->controlling_->GetIids(count, iids); }
        HRESULT GetRuntimeClassName(HSTRING* name) override { return self->controlling_->GetRuntimeClassName(name); }
        HRESULT GetTrustLevel(TrustLevel* level) override { return self->controlling_->GetTrustLevel(level); }
        HRESULT get_Dispatcher(ICoreDispatcher** out) override {
            if (!out) return E_POINTER;
            self->dispatcher_.CopyTo(out);
            return S_OK;
        }
    };

    IInspectable* controlling_;  // not owned: the outer object owns this one
    ComPtr<ICoreDispatcher> dispatcher_;
    DependencyObjectView view_{this};
};

class DependencyObjectFactory final
    : public rt::RuntimeClass<DependencyObjectFactory, IDependencyObjectFactory, IActivationFactory> {
public:
    static constexpr std::u16string_view kName = u"Windows.UI.Xaml.DependencyObjectFactory";

    HRESULT CreateInstance(IInspectable* outer, IInspectable** inner, IDependencyObject** instance) override {
        return Call(instance, [&]() -> ComPtr<IDependencyObject> {
            if (outer && !inner) Throw(E_INVALIDARG);
            if (inner) *inner = nullptr;
            ThrowIfFailed(CheckFault("DependencyObject.CreateInstance"));
            auto* made = new DependencyObjectInner(outer);
            auto own = ComPtr<IInspectable>::Attach(made);
            ComPtr<IDependencyObject> view(made->View());  // a reference on the controlling object
            if (outer)
                *inner = own.Detach();
            return view;
        });
    }
    HRESULT ActivateInstance(IInspectable** out) override {
        return Call(out, [&] {
            ComPtr<IDependencyObject> standalone;
            ThrowIfFailed(CreateInstance(nullptr, nullptr, standalone.Put()));
            return ComPtr<IInspectable>(standalone.Get());
        });
    }
};

}  // namespace

HRESULT MakeDependencyObjectFactory(IActivationFactory** factory) {
    return rt::MakeFactory<DependencyObjectFactory>(factory);
}

}  // namespace plat::detail
