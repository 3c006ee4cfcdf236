// "Windows.UI.ViewManagement.ApplicationView": the UI thread's view, its orientation set
// by the simulation.
#include "core/Builtins.h"
#include "core/Faults.h"
#include "core/UiThread.h"

#include <platform/ApplicationView.h>
#include <platform/sim/Window.h>
#include <runtime/Factories.h>

#include <atomic>

namespace plat::detail {
namespace {

// Gives callers the single view object of the UI thread and lets the simulation change the
// orientation it reports. GetForCurrentView hands out the object that View() creates on first use,
// and SetViewOrientation writes to that same object, whichever is called first. The orientation is
// the one piece of shared state and is atomic, so it can be set on one thread while being read on
// another.
class ApplicationView final : public rt::Object<ApplicationView, IApplicationView> {
public:
    static constexpr std::u16string_view kName = kApplicationViewClass;

    HRESULT get_Orientation(ApplicationViewOrientation* value) override {
        return Call(value, [&] { return orientation_.load(std::memory_order_relaxed); });
    }

    std::atomic<ApplicationViewOrientation> orientation_{ApplicationViewOrientation::Portrait};
};

// The one view: kept until exit, reachable all along.
ApplicationView& View() {
    static ApplicationView& view = *rt::Make<ApplicationView>().Detach();
    return view;
}

class ApplicationViewFactory final
    : public rt::Object<ApplicationViewFactory, IActivationFactory, IApplicationViewStatics> {
public:
    static std::u16string RuntimeClassName() { return rt::FactoryName(kApplicationViewClass); }

    HRESULT ActivateInstance(IInspectable** out) override {
        // The return type is spelled out because the body only throws; a deduced void would leave
        // Call nothing to store.
        return Call(out, []() -> ComPtr<IInspectable> { Throw(E_NOTIMPL); });
    }
    HRESULT GetForCurrentView(IApplicationView** value) override {
        return Call(value, []() -> ComPtr<IApplicationView> {
            FaultPoint("ApplicationView.GetForCurrentView");
            // Off the UI thread the answer is success with a null view, so callers must test the
            // pointer as well as the HRESULT.
            if (!IsUiThread()) return nullptr;  // the UI thread's view is the only one
            return ComPtr<IApplicationView>(&View());
        });
    }
};

}  // namespace

HRESULT MakeApplicationViewFactory(IActivationFactory** factory) {
    return rt::MakeFactory<ApplicationViewFactory>(factory);
}

}  // namespace plat::detail

namespace plat::sim {

void SetViewOrientation(ApplicationViewOrientation orientation) {
    detail::View().orientation_.store(orientation, std::memory_order_relaxed);
}

}  // namespace plat::sim
