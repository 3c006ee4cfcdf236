// "Windows.UI.Xaml.DependencyObject": a composable base class. Its inner object counts
// itself; the IDependencyObject it answers counts on the controlling (outer) object.
#include "Builtins.h"
#include "Faults.h"

#include <platform/Xaml.h>
#include <runtime/Factories.h>

namespace plat::detail {
namespace {

class DependencyObjectInner;

// The IDependencyObject part: its identity is the controlling object's.
class DependencyObjectView final : public rt::Part<DependencyObjectView, IDependencyObject, rt::Aggregated> {
public:
    DependencyObjectView(IInspectable* controlling, const ComPtr<ICoreDispatcher>& dispatcher)
        : Part(controlling), dispatcher_(dispatcher) {}

    HRESULT get_Dispatcher(ICoreDispatcher** out) override { return rt::Get(out, dispatcher_); }

private:
    const ComPtr<ICoreDispatcher>& dispatcher_;  // the inner object's, which outlives this part
};

// Non-delegating: the outer object passes every id it does not answer here.
class DependencyObjectInner final : public rt::Object<DependencyObjectInner, IInspectable, rt::NonAgile> {
public:
    static constexpr std::u16string_view kName = kDependencyObjectClass;

    explicit DependencyObjectInner(IInspectable* outer) : view_(outer ? outer : Identity(), dispatcher_) {
        ThrowIfFailed(PlatGetUiDispatcher(dispatcher_.Put()));
    }

    bool QueryParts(REFIID riid, void** out) {
        if (riid != IDependencyObject::iid) return false;
        rt::HandOut(static_cast<IDependencyObject*>(&view_), out);
        return true;
    }
    IDependencyObject* View() { return &view_; }

protected:
    void CollectIids(std::vector<GUID>& ids) const override { ids.push_back(IDependencyObject::iid); }

private:
    ComPtr<ICoreDispatcher> dispatcher_;
    DependencyObjectView view_;
};

class DependencyObjectFactory final
    : public rt::Object<DependencyObjectFactory, IDependencyObjectFactory, IActivationFactory> {
public:
    static std::u16string RuntimeClassName() { return rt::FactoryName(kDependencyObjectClass); }

    HRESULT CreateInstance(IInspectable* outer, IInspectable** inner, IDependencyObject** instance) override {
        return Call(instance, [&]() -> ComPtr<IDependencyObject> {
            if (outer && !inner) Throw(E_INVALIDARG);
            if (inner) *inner = nullptr;
            FaultPoint("DependencyObject.CreateInstance");
            auto made = rt::Make<DependencyObjectInner>(outer);
            ComPtr<IDependencyObject> view(made->View());  // a reference on the controlling object
            if (outer) *inner = made.Detach()->Identity();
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
