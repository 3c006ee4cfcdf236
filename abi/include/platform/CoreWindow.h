// The application's core window: key and pointer events, delivered on the UI thread,
// its visibility and its dispatcher. The UI thread's window is the application's; the
// simulation can make further windows (sim/Window.h).
#pragma once

#include <platform/Collections.h>
#include <platform/Dispatcher.h>
#include <platform/Foundation.h>

#include <string_view>

// Virtual-key codes of key events (the values are fixed codes; gaps are unassigned).
#define PLAT_VIRTUAL_KEYS(ENTRY) \
    ENTRY(None, 0x00) \
    ENTRY(LeftButton, 0x01) \
    ENTRY(RightButton, 0x02) \
    ENTRY(Cancel, 0x03) \
    ENTRY(MiddleButton, 0x04) \
    ENTRY(XButton1, 0x05) \
    ENTRY(XButton2, 0x06) \
    ENTRY(Back, 0x08) \
    ENTRY(Tab, 0x09) \
    ENTRY(Clear, 0x0C) \
    ENTRY(Enter, 0x0D) \
    ENTRY(Shift, 0x10) \
    ENTRY(Control, 0x11) \
    ENTRY(Menu, 0x12) \
    ENTRY(Pause, 0x13) \
    ENTRY(CapitalLock, 0x14) \
    ENTRY(Kana, 0x15) \
    ENTRY(Junja, 0x17) \
    ENTRY(Final, 0x18) \
    ENTRY(Kanji, 0x19) \
    ENTRY(Escape, 0x1B) \
    ENTRY(Convert, 0x1C) \
    ENTRY(NonConvert, 0x1D) \
    ENTRY(Accept, 0x1E) \
    ENTRY(ModeChange, 0x1F) \
    ENTRY(Space, 0x20) \
    ENTRY(PageUp, 0x21) \
    ENTRY(PageDown, 0x22) \
    ENTRY(End, 0x23) \
    ENTRY(Home, 0x24) \
    ENTRY(Left, 0x25) \
    ENTRY(Up, 0x26) \
    ENTRY(Right, 0x27) \
    ENTRY(Down, 0x28) \
    ENTRY(Select, 0x29) \
    ENTRY(Print, 0x2A) \
    ENTRY(Execute, 0x2B) \
    ENTRY(Snapshot, 0x2C) \
    ENTRY(Insert, 0x2D) \
    ENTRY(Delete, 0x2E) \
    ENTRY(Help, 0x2F) \
    ENTRY(Number0, 0x30) \
    ENTRY(Number1, 0x31) \
    ENTRY(Number2, 0x32) \
    ENTRY(Number3, 0x33) \
    ENTRY(Number4, 0x34) \
    ENTRY(Number5, 0x35) \
    ENTRY(Number6, 0x36) \
    ENTRY(Number7, 0x37) \
    ENTRY(Number8, 0x38) \
    ENTRY(Number9, 0x39) \
    ENTRY(A, 0x41) \
    ENTRY(B, 0x42) \
    ENTRY(C, 0x43) \
    ENTRY(D, 0x44) \
    ENTRY(E, 0x45) \
    ENTRY(F, 0x46) \
    ENTRY(G, 0x47) \
    ENTRY(H, 0x48) \
    ENTRY(I, 0x49) \
    ENTRY(J, 0x4A) \
    ENTRY(K, 0x4B) \
    ENTRY(L, 0x4C) \
    ENTRY(M, 0x4D) \
    ENTRY(N, 0x4E) \
    ENTRY(O, 0x4F) \
    ENTRY(P, 0x50) \
    ENTRY(Q, 0x51) \
    ENTRY(R, 0x52) \
    ENTRY(S, 0x53) \
    ENTRY(T, 0x54) \
    ENTRY(U, 0x55) \
    ENTRY(V, 0x56) \
    ENTRY(W, 0x57) \
    ENTRY(X, 0x58) \
    ENTRY(Y, 0x59) \
    ENTRY(Z, 0x5A) \
    ENTRY(LeftWindows, 0x5B) \
    ENTRY(RightWindows, 0x5C) \
    ENTRY(Application, 0x5D) \
    ENTRY(Sleep, 0x5F) \
    ENTRY(NumberPad0, 0x60) \
    ENTRY(NumberPad1, 0x61) \
    ENTRY(NumberPad2, 0x62) \
    ENTRY(NumberPad3, 0x63) \
    ENTRY(NumberPad4, 0x64) \
    ENTRY(NumberPad5, 0x65) \
    ENTRY(NumberPad6, 0x66) \
    ENTRY(NumberPad7, 0x67) \
    ENTRY(NumberPad8, 0x68) \
    ENTRY(NumberPad9, 0x69) \
    ENTRY(Multiply, 0x6A) \
    ENTRY(Add, 0x6B) \
    ENTRY(Separator, 0x6C) \
    ENTRY(Subtract, 0x6D) \
    ENTRY(Decimal, 0x6E) \
    ENTRY(Divide, 0x6F) \
    ENTRY(F1, 0x70) \
    ENTRY(F2, 0x71) \
    ENTRY(F3, 0x72) \
    ENTRY(F4, 0x73) \
    ENTRY(F5, 0x74) \
    ENTRY(F6, 0x75) \
    ENTRY(F7, 0x76) \
    ENTRY(F8, 0x77) \
    ENTRY(F9, 0x78) \
    ENTRY(F10, 0x79) \
    ENTRY(F11, 0x7A) \
    ENTRY(F12, 0x7B) \
    ENTRY(F13, 0x7C) \
    ENTRY(F14, 0x7D) \
    ENTRY(F15, 0x7E) \
    ENTRY(F16, 0x7F) \
    ENTRY(F17, 0x80) \
    ENTRY(F18, 0x81) \
    ENTRY(F19, 0x82) \
    ENTRY(F20, 0x83) \
    ENTRY(F21, 0x84) \
    ENTRY(F22, 0x85) \
    ENTRY(F23, 0x86) \
    ENTRY(F24, 0x87) \
    ENTRY(NumberKeyLock, 0x90) \
    ENTRY(Scroll, 0x91) \
    ENTRY(LeftShift, 0xA0) \
    ENTRY(RightShift, 0xA1) \
    ENTRY(LeftControl, 0xA2) \
    ENTRY(RightControl, 0xA3) \
    ENTRY(LeftMenu, 0xA4) \
    ENTRY(RightMenu, 0xA5)

namespace plat {

// Runtime class names: the one place each is spelled.
inline constexpr char16_t kCoreWindowClass[] = u"Windows.UI.Core.CoreWindow";
inline constexpr char16_t kKeyEventArgsClass[] = u"Windows.UI.Core.KeyEventArgs";
inline constexpr char16_t kPointerPointClass[] = u"Windows.UI.Input.PointerPoint";
inline constexpr char16_t kPointerEventArgsClass[] = u"Windows.UI.Core.PointerEventArgs";

#define PLAT_VIRTUAL_KEY_VALUE(name, value) name = value,
#define PLAT_VIRTUAL_KEY_TEXT(name, value) \
    case value: return u## #name;

enum class VirtualKey : int32_t { PLAT_VIRTUAL_KEYS(PLAT_VIRTUAL_KEY_VALUE) };

// The key's name, or "" for an unassigned code.
constexpr std::u16string_view ToText(VirtualKey key) {
    switch (static_cast<int32_t>(key)) {
        PLAT_VIRTUAL_KEYS(PLAT_VIRTUAL_KEY_TEXT)
        default: return u"";
    }
}

#undef PLAT_VIRTUAL_KEY_VALUE
#undef PLAT_VIRTUAL_KEY_TEXT

struct PhysicalKeyStatus {
    // Key-downs of the current press: 1 for the first, 2, 3, ... for its auto-repeats;
    // 1 on a key-up.
    uint32_t RepeatCount;
    bool WasKeyDown;     // the key was down before this event (auto-repeats, key-ups)
    bool IsKeyReleased;  // true on key-up
};

struct IKeyEventArgs : IInspectable {
    static constexpr GUID iid{0x5EC0A001, 0x2C4D, 0x4E8B, {0x91, 0x3A, 0x07, 0x5D, 0x1E, 0x66, 0xB2, 0x01}};
    virtual HRESULT get_VirtualKey(VirtualKey* value) = 0;
    virtual HRESULT get_KeyStatus(PhysicalKeyStatus* value) = 0;
    virtual HRESULT get_Handled(bool* value) = 0;
    virtual HRESULT put_Handled(bool value) = 0;
};

struct IPointerPoint : IInspectable {
    static constexpr GUID iid{0x5EC0A002, 0x2C4D, 0x4E8B, {0x91, 0x3A, 0x07, 0x5D, 0x1E, 0x66, 0xB2, 0x02}};
    virtual HRESULT get_PointerId(uint32_t* value) = 0;
    virtual HRESULT get_Position(Point* value) = 0;  // device-independent pixels, window coordinates
};

struct IPointerEventArgs : IInspectable {
    static constexpr GUID iid{0x5EC0A003, 0x2C4D, 0x4E8B, {0x91, 0x3A, 0x07, 0x5D, 0x1E, 0x66, 0xB2, 0x03}};
    virtual HRESULT get_CurrentPoint(IPointerPoint** value) = 0;
    // The points the pointer passed since its previous event, newest first: the current
    // point at index 0, the oldest last. A new vector on every call, so a handler that
    // changes it changes nothing another handler reads.
    virtual HRESULT GetIntermediatePoints(IVector<IPointerPoint*>** points) = 0;
    virtual HRESULT get_Handled(bool* value) = 0;
    virtual HRESULT put_Handled(bool value) = 0;
};

struct ICoreWindow;
using KeyEventHandler = TypedEventHandler<ICoreWindow*, IKeyEventArgs*>;
using PointerEventHandler = TypedEventHandler<ICoreWindow*, IPointerEventArgs*>;

// Handlers run on the UI thread, in registration order. A handler failing with another
// code than the three disconnection codes ends that event's dispatch. Fault points (see
// sim::SetFault): "CoreWindow.add_<Event>" and "CoreWindow.remove_<Event>" for each
// event below, e.g. "CoreWindow.add_KeyDown".
struct ICoreWindow : IInspectable {
    static constexpr GUID iid{0x5EC0A004, 0x2C4D, 0x4E8B, {0x91, 0x3A, 0x07, 0x5D, 0x1E, 0x66, 0xB2, 0x04}};
    virtual HRESULT get_Dispatcher(ICoreDispatcher** value) = 0;  // the UI thread's
    virtual HRESULT get_Visible(bool* value) = 0;
    virtual HRESULT add_KeyDown(KeyEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_KeyDown(EventRegistrationToken token) = 0;
    virtual HRESULT add_KeyUp(KeyEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_KeyUp(EventRegistrationToken token) = 0;
    virtual HRESULT add_PointerPressed(PointerEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_PointerPressed(EventRegistrationToken token) = 0;
    virtual HRESULT add_PointerMoved(PointerEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_PointerMoved(EventRegistrationToken token) = 0;
    virtual HRESULT add_PointerReleased(PointerEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_PointerReleased(EventRegistrationToken token) = 0;
    virtual HRESULT add_PointerExited(PointerEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_PointerExited(EventRegistrationToken token) = 0;
    virtual HRESULT add_PointerCaptureLost(PointerEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_PointerCaptureLost(EventRegistrationToken token) = 0;
};

}  // namespace plat

PLAT_VALUE_SIG(plat::VirtualKey, 0x1101);

extern "C" {
// The window of the calling thread: the application's window on the UI thread, null
// (with S_OK) on any other thread.
PLAT_API HRESULT PlatGetCoreWindowForCurrentThread(plat::ICoreWindow** window);
}

namespace plat {

struct CoreWindow {
    CoreWindow() = delete;
    static HRESULT GetForCurrentThread(ICoreWindow** window) { return PlatGetCoreWindowForCurrentThread(window); }
};

}  // namespace plat
