// The application's view ("Windows.UI.ViewManagement.ApplicationView"): whether it is
// shown in landscape or portrait. The simulation sets the orientation (sim/Window.h).
// Only the UI thread has a view: GetForCurrentView answers none (null, S_OK) on any
// other thread. The object it answers works on any thread.
//
// Fault points (sim::SetFault): "ApplicationView.GetForCurrentView".
#pragma once

#include <platform/Foundation.h>

namespace plat {

// Runtime class names: the one place each is spelled.
inline constexpr char16_t kApplicationViewClass[] = u"Windows.UI.ViewManagement.ApplicationView";

enum class ApplicationViewOrientation : int32_t { Landscape = 0, Portrait = 1 };

struct IApplicationView : IInspectable {
    static constexpr GUID iid{0x5A1DA501, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xA5, 0x01}};
    virtual HRESULT get_Orientation(ApplicationViewOrientation* value) = 0;
};

// The statics of the class, answered by its activation factory (which activates no
// instance: E_NOTIMPL).
struct IApplicationViewStatics : IInspectable {
    static constexpr GUID iid{0x5A1DA502, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xA5, 0x02}};
    // The one view's object, the same on every call, on the UI thread; null elsewhere.
    virtual HRESULT GetForCurrentView(IApplicationView** value) = 0;
};

}  // namespace plat
