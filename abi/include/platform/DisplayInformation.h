// Display information of the current view ("Windows.Graphics.Display.DisplayInformation"):
// logical DPI, native and current orientation, and their events. The simulation drives
// the values (sim/Graphics.h); every event arrives on the UI thread. Only the UI thread
// has a view: GetForCurrentView fails elsewhere. The object it answers, its members and
// the statics' event members work on any thread.
//
// Fault points (sim::SetFault): "DisplayInformation.GetForCurrentView".
#pragma once

#include <platform/Foundation.h>

#include <string_view>

namespace plat {

// Runtime class names: the one place each is spelled.
inline constexpr char16_t kDisplayInformationClass[] = u"Windows.Graphics.Display.DisplayInformation";

enum class DisplayOrientations : uint32_t {
    None = 0,
    Landscape = 1,
    Portrait = 2,
    LandscapeFlipped = 4,
    PortraitFlipped = 8,
};

struct IDisplayInformation;
using DisplayInformationEventHandler = TypedEventHandler<IDisplayInformation*, IInspectable*>;

struct IDisplayInformation : IInspectable {
    static constexpr GUID iid{0x5A1DD501, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xD5, 0x01}};
    virtual HRESULT get_CurrentOrientation(DisplayOrientations* value) = 0;
    virtual HRESULT get_NativeOrientation(DisplayOrientations* value) = 0;
    virtual HRESULT add_OrientationChanged(DisplayInformationEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_OrientationChanged(EventRegistrationToken token) = 0;
    virtual HRESULT get_LogicalDpi(float* value) = 0;  // 96 is one pixel per DIP
    virtual HRESULT add_DpiChanged(DisplayInformationEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_DpiChanged(EventRegistrationToken token) = 0;
};

// The statics of the class, answered by its activation factory.
struct IDisplayInformationStatics : IInspectable {
    static constexpr GUID iid{0x5A1DD502, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xD5, 0x02}};
    // The one view's object, the same on every call, on the UI thread; on a thread
    // without a view (any other) E_NOTFOUND, as there is no view to answer for.
    virtual HRESULT GetForCurrentView(IDisplayInformation** value) = 0;
    // Static event; its sender is the current view's object.
    virtual HRESULT add_DisplayContentsInvalidated(DisplayInformationEventHandler* handler,
                                                   EventRegistrationToken* token) = 0;
    virtual HRESULT remove_DisplayContentsInvalidated(EventRegistrationToken token) = 0;
};

}  // namespace plat

PLAT_VALUE_SIG(plat::DisplayOrientations, 0x1101);
