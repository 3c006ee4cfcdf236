// XAML: the swap-chain panel, a framework element showing a composition swap chain.
// Panels are made by the simulation (sim::CreateSwapChainPanel); their events arrive on
// the UI thread. The panel is composed over DependencyObject, whose Dispatcher is the
// UI thread's.
//
// Fault points (sim::SetFault): "SwapChainPanel.SetSwapChain".
#pragma once

#include <platform/DXGI.h>
#include <platform/Foundation.h>

namespace plat {

// Runtime class names: the one place each is spelled.
inline constexpr char16_t kSwapChainPanelClass[] = u"Windows.UI.Xaml.Controls.SwapChainPanel";
inline constexpr char16_t kSizeChangedEventArgsClass[] = u"Windows.UI.Xaml.SizeChangedEventArgs";

struct ISwapChainPanel;
using SwapChainPanelCompositionScaleChangedHandler = TypedEventHandler<ISwapChainPanel*, IInspectable*>;

struct ISwapChainPanel : IInspectable {
    static constexpr GUID iid{0x5A1DA801, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xA8, 0x01}};
    virtual HRESULT get_CompositionScaleX(float* value) = 0;
    virtual HRESULT get_CompositionScaleY(float* value) = 0;
    virtual HRESULT add_CompositionScaleChanged(SwapChainPanelCompositionScaleChangedHandler* handler,
                                                EventRegistrationToken* token) = 0;
    virtual HRESULT remove_CompositionScaleChanged(EventRegistrationToken token) = 0;
};

struct ISizeChangedEventArgs : IInspectable {
    static constexpr GUID iid{0x5A1DA802, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xA8, 0x02}};
    virtual HRESULT get_PreviousSize(Size* value) = 0;  // device-independent pixels
    virtual HRESULT get_NewSize(Size* value) = 0;
};

// Sender: the element (as IInspectable).
struct SizeChangedEventHandler : IDelegate<IInspectable*, ISizeChangedEventArgs*> {
    static constexpr GUID iid{0x5A1DA803, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xA8, 0x03}};
};

struct IFrameworkElement : IInspectable {
    static constexpr GUID iid{0x5A1DA804, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xA8, 0x04}};
    virtual HRESULT get_ActualWidth(double* value) = 0;  // device-independent pixels
    virtual HRESULT get_ActualHeight(double* value) = 0;
    virtual HRESULT add_SizeChanged(SizeChangedEventHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_SizeChanged(EventRegistrationToken token) = 0;
};

// The native hook of the panel.
struct ISwapChainPanelNative : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1DA805, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xA8, 0x05}};
    // On the UI thread only (RPC_E_WRONG_THREAD elsewhere). A composition swap chain of
    // this stand-in, or null to show nothing; the panel keeps a reference.
    virtual HRESULT SetSwapChain(IDXGISwapChain* swapChain) = 0;
};

}  // namespace plat
