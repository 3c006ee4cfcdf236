// "Windows.Graphics.Display.DisplayInformation": the current view's display, driven by
// the simulation; its events are raised on the UI thread.
#include "display/Display.h"

#include "core/Builtins.h"
#include "core/Faults.h"
#include "core/UiThread.h"

#include <platform/DisplayInformation.h>
#include <platform/sim/Graphics.h>
#include <platform/sim/Sim.h>
#include <runtime/Events.h>
#include <runtime/Factories.h>

#include <atomic>

namespace plat::detail {
namespace {

// Used both for the initial members and by ResetDisplayState, so a reset brings back exactly the
// starting values.
constexpr DisplayOrientations kDefaultOrientation = DisplayOrientations::Portrait;
constexpr float kDefaultDpi = 96.0f;

// Holds the display's state and its event sources. The getters read atomics, so they may run on
// another thread than the one storing a new value. The data members are public because the factory
// and the simulation functions below work on them directly.
class DisplayInformation final : public rt::Object<DisplayInformation, IDisplayInformation> {
public:
    static constexpr std::u16string_view kName = kDisplayInformationClass;

    HRESULT get_CurrentOrientation(DisplayOrientations* value) override {
        return Call(value, [&] { return current_.load(); });
    }
    HRESULT get_NativeOrientation(DisplayOrientations* value) override {
        return Call(value, [&] { return native_.load(); });
    }
    HRESULT add_OrientationChanged(DisplayInformationEventHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] { return orientationChanged_.Add(handler); });
    }
    HRESULT remove_OrientationChanged(EventRegistrationToken token) override {
        return Call([&] { orientationChanged_.Remove(token); });
    }
    HRESULT get_LogicalDpi(float* value) override {
        return Call(value, [&] { return dpi_.load(); });
    }
    HRESULT add_DpiChanged(DisplayInformationEventHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] { return dpiChanged_.Add(handler); });
    }
    HRESULT remove_DpiChanged(EventRegistrationToken token) override {
        return Call([&] { dpiChanged_.Remove(token); });
    }

    std::atomic<DisplayOrientations> current_{kDefaultOrientation};
    std::atomic<DisplayOrientations> native_{kDefaultOrientation};
    std::atomic<float> dpi_{kDefaultDpi};
    rt::EventSource<DisplayInformationEventHandler> orientationChanged_{this};
    rt::EventSource<DisplayInformationEventHandler> dpiChanged_{this};
    // Kept on the instance, although clients subscribe through the factory's statics; the factory
    // and InvalidateDisplayContents both go through Display() to reach the same handler list.
    rt::EventSource<DisplayInformationEventHandler> contentsInvalidated_{this};  // the class's static event
};

// The one view's display: kept until exit, reachable all along.
DisplayInformation& Display() {
    // Detach gives up the owning pointer without releasing it, so that one reference remains for
    // good and callers releasing theirs cannot destroy the object.
    static DisplayInformation& display = *rt::Make<DisplayInformation>().Detach();
    return display;
}

class DisplayInformationFactory final
    : public rt::Object<DisplayInformationFactory, IActivationFactory, IDisplayInformationStatics> {
public:
    static std::u16string RuntimeClassName() { return rt::FactoryName(kDisplayInformationClass); }

    HRESULT ActivateInstance(IInspectable** out) override {
        // Clients cannot create a display; they get the existing one from GetForCurrentView.
        return Call(out, []() -> ComPtr<IInspectable> { Throw(E_NOTIMPL); });
    }
    HRESULT GetForCurrentView(IDisplayInformation** value) override {
        return Call(value, [] {
            // Checked before the thread, so the call is counted, and a set failure answered, even
            // when it comes from a thread without a view.
            ThrowIfFailed(CheckFault("DisplayInformation.GetForCurrentView"));
            if (!IsUiThread()) Throw(E_NOTFOUND);  // the UI thread's view is the only one
            // Takes a new reference for the caller, apart from the one Display() keeps.
            return ComPtr<IDisplayInformation>(&Display());
        });
    }
    HRESULT add_DisplayContentsInvalidated(DisplayInformationEventHandler* handler,
                                           EventRegistrationToken* token) override {
        // Unlike GetForCurrentView, subscribing to this event does not require the UI thread.
        return Call(token, [&] { return Display().contentsInvalidated_.Add(handler); });
    }
    HRESULT remove_DisplayContentsInvalidated(EventRegistrationToken token) override {
        return Call([&] { Display().contentsInvalidated_.Remove(token); });
    }
};

// Runs change and raise on the UI thread; the raise's failure is the answer.
template <class F>
HRESULT OnUiThread(F&& fn) {
    // Capturing this local by reference works because RunOnUiThread returns only after the
    // function has run: at once if already on the UI thread, otherwise after waiting for the
    // posted work.
    HRESULT hr = S_OK;
    sim::RunOnUiThread([&] { hr = rt::Guard(fn); });
    return hr;
}

}  // namespace

HRESULT MakeDisplayInformationFactory(IActivationFactory** factory) {
    return rt::MakeFactory<DisplayInformationFactory>(factory);
}

// Stores straight from the calling thread. Registered handlers stay registered and are not told,
// so they must read the values again to notice.
void ResetDisplayState() {
    DisplayInformation& d = Display();
    d.current_.store(kDefaultOrientation);
    d.native_.store(kDefaultOrientation);
    d.dpi_.store(kDefaultDpi);
}

}  // namespace plat::detail

namespace plat::sim {

HRESULT SetLogicalDpi(float dpi) {
    return detail::OnUiThread([&] {
        auto& d = detail::Display();
        // Stored before the raise, so a handler that reads LogicalDpi gets the new value. There is
        // no comparison with the old one: setting 96 over 96 raises the event too, and a failing
        // raise does not undo the store.
        d.dpi_.store(dpi);
        d.dpiChanged_.Raise(static_cast<IDisplayInformation*>(&d), static_cast<IInspectable*>(nullptr));
    });
}

HRESULT SetCurrentOrientation(DisplayOrientations orientation) {
    return detail::OnUiThread([&] {
        auto& d = detail::Display();
        // Only the current orientation changes; the native one has its own setter. As with the
        // DPI, the store comes first so that handlers read the new value.
        d.current_.store(orientation);
        d.orientationChanged_.Raise(static_cast<IDisplayInformation*>(&d), static_cast<IInspectable*>(nullptr));
    });
}

// Changes no stored state; the event itself is the whole effect.
HRESULT InvalidateDisplayContents() {
    return detail::OnUiThread([&] {
        auto& d = detail::Display();
        d.contentsInvalidated_.Raise(static_cast<IDisplayInformation*>(&d), static_cast<IInspectable*>(nullptr));
    });
}

// Raises nothing and does not switch threads, since no event is tied to the native orientation.
void SetNativeOrientation(DisplayOrientations orientation) { detail::Display().native_.store(orientation); }

int DisplayHandlerCount(std::string_view event) {
    auto& d = detail::Display();
    if (event == "OrientationChanged") return static_cast<int>(d.orientationChanged_.Count());
    if (event == "DpiChanged") return static_cast<int>(d.dpiChanged_.Count());
    if (event == "DisplayContentsInvalidated") return static_cast<int>(d.contentsInvalidated_.Count());
    // Tells an unknown event name apart from a known event without handlers, which gives 0. The
    // names are matched exactly, including case.
    return -1;
}

}  // namespace plat::sim
