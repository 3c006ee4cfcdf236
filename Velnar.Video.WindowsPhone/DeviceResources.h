// "Velnar.Video.DeviceResources": the Direct3D device, the composition swap chain shown
// in a SwapChainPanel, its views, the Direct2D, DirectWrite and imaging factories and the
// Direct2D context, following the display and the panel and surviving a lost device.
// An abstract base (activation is refused) composed over DependencyObject.
#pragma once

#include <Velnar/Video/VideoInterfaces.h>

#include <platform/D2D1.h>
#include <platform/D3D11.h>
#include <platform/DWrite.h>
#include <platform/Imaging.h>
#include <runtime/Factories.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace Velnar::Video {

// A non-recursive critical section that refuses, instead of deadlocking or corrupting
// itself, a second entry by its holder and a leave by a thread that does not hold it.
class CriticalSection {
public:
    void Enter();
    void Leave();
    bool HeldByThisThread();

private:
    std::mutex mutex_;
    std::condition_variable free_;
    bool held_ = false;
    std::thread::id owner_;
};

class DeviceResources : public rt::Object<DeviceResources, IDeviceResourcesPublicNonVirtuals,
                                          IDeviceResourcesProtectedVirtuals, rt::Composable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Video.DeviceResources";
    using Factory = rt::RefusingFactory<DeviceResources, IDeviceResourcesProtectedFactory>;

    DeviceResources();
    ~DeviceResources() override;

    HRESULT SetSwapChainPanel(plat::ISwapChainPanel* panel) override {
        return Call([&] { AttachPanel(panel); });
    }
    HRESULT Lock() override {
        return Call([&] { DeviceLock.Enter(); });
    }
    HRESULT Unlock() override {
        return Call([&] { DeviceLock.Leave(); });
    }
    HRESULT CreateIndependentResources() override {
        return Call([&] { MakeIndependentResources(); });
    }
    HRESULT CreateSizeDependentResources() override {
        return Call([&] { MakeSizeDependentResources(); });
    }
    HRESULT CreateDeviceResources() override {
        return Call([&] { MakeDeviceResources(); });
    }

    HRESULT OnInitialized() override {
        return Call([] {});
    }
    HRESULT OnIndependentResourcesCreated() override {
        return Call([] {});
    }
    HRESULT OnSizeDependentResourcesCreated() override {
        return Call([] {});
    }
    HRESULT OnDeviceResourcesCreated() override {
        return Call([] {});
    }
    HRESULT OnReleased() override {
        return Call([] {});
    }
    HRESULT OnDeviceLost() override {
        return Call([] {});
    }
    HRESULT OnDeviceRestored() override {
        return Call([] {});
    }
    HRESULT OnCompositionScaleChanged(plat::ISwapChainPanel* sender, IInspectable*) override {
        return Call([&] { CompositionScaleChanged(sender); });
    }
    HRESULT OnPanelSizeChanged(IInspectable*, plat::ISizeChangedEventArgs* args) override {
        return Call([&] { PanelSizeChanged(args); });
    }
    HRESULT OnOrientationChanged(plat::IDisplayInformation* sender, IInspectable*) override {
        return Call([&] { OrientationChanged(sender); });
    }
    HRESULT OnDisplayContentsInvalidated(plat::IDisplayInformation*, IInspectable*) override {
        return Call([&] { DisplayContentsInvalidated(); });
    }
    HRESULT OnDpiChanged(plat::IDisplayInformation* sender, IInspectable*) override {
        return Call([&] { DpiChanged(sender); });
    }

protected:
    // Shows the back buffer; a lost device is made again instead of failing. Without a
    // swap chain, nothing.
    void Present();
    // Lets the driver drop its temporary memory; nothing before a device exists.
    void Trim();
    // For a derived class's Close, after it marked the object closed: removes every
    // subscription and releases every resource under DeviceLock (a caller holding the
    // lock is let go of it). DeviceLock stays usable for the object's life; the handlers
    // and the queued binding do nothing from now on. Any thread.
    void CloseResources() noexcept;

    EventRegistrationToken CompositionScaleChangedToken{};
    EventRegistrationToken SizeChangedToken{};
    EventRegistrationToken OrientationChangedToken{};
    EventRegistrationToken DisplayContentsInvalidatedToken{};
    EventRegistrationToken DpiChangedToken{};
    CriticalSection DeviceLock;
    plat::ComPtr<plat::ID3D11Device2> Direct3DDevice;
    plat::ComPtr<plat::ID3D11DeviceContext2> Direct3DContext;
    plat::ComPtr<plat::IDXGISwapChain1> SwapChain;
    plat::ComPtr<plat::ID3D11RenderTargetView> RenderTargetView;
    plat::ComPtr<plat::ID3D11DepthStencilView> DepthStencilView;
    plat::D3D11_VIEWPORT ScreenViewport{};
    plat::ComPtr<plat::ID2D1Factory2> Direct2DFactory;
    plat::ComPtr<plat::ID2D1Device1> Direct2DDevice;
    plat::ComPtr<plat::ID2D1DeviceContext1> Direct2DContext;
    plat::ComPtr<plat::ID2D1Bitmap1> Direct2DTargetBitmap;
    plat::ComPtr<plat::IDWriteFactory2> DirectWriteFactory;
    plat::ComPtr<plat::IWICImagingFactory2> ImagingFactory;
    plat::ComPtr<plat::ISwapChainPanel> Panel;
    plat::Size RenderTargetSize{};  // pixels, in the display's native orientation
    plat::Size OutputSize{};        // pixels, in the panel's orientation
    plat::Size LogicalSize{};       // device-independent pixels
    plat::DisplayOrientations NativeOrientation = plat::DisplayOrientations::None;
    plat::DisplayOrientations CurrentOrientation = plat::DisplayOrientations::None;
    float Dpi = -1.0f;
    float CompositionScaleX = 1.0f;
    float CompositionScaleY = 1.0f;
    plat::D2D1_MATRIX_3X2_F OrientationTransform2D{};

private:
    void AttachPanel(plat::ISwapChainPanel* panel);
    void MakeIndependentResources();
    void MakeDeviceResources();
    void MakeSizeDependentResources();
    void InitializeResources();
    void ReleaseResources();
    void RegisterPanelEvents();
    void UnregisterPanelEvents();
    void SubscribeDisplayEvents();
    void UnsubscribeDisplayEvents();
    void ReleaseSwapChainOfDevice();
    void ReleaseAll() noexcept;
    void ClearSizeBoundState();
    void QueueBinding();
    void BindSwapChain();
    void ValidateDevice();
    void HandleDeviceLost();
    plat::DXGI_MODE_ROTATION ComputeDisplayRotation() const;

    void CompositionScaleChanged(plat::ISwapChainPanel* sender);
    void PanelSizeChanged(plat::ISizeChangedEventArgs* args);
    void OrientationChanged(plat::IDisplayInformation* sender);
    void DisplayContentsInvalidated();
    void DpiChanged(plat::IDisplayInformation* sender);

    // The delegates' targets: nothing once closed, else the handler's virtual slot.
    HRESULT DispatchCompositionScaleChanged(plat::ISwapChainPanel* sender, IInspectable* args);
    HRESULT DispatchPanelSizeChanged(IInspectable* sender, plat::ISizeChangedEventArgs* args);
    HRESULT DispatchOrientationChanged(plat::IDisplayInformation* sender, IInspectable* args);
    HRESULT DispatchDisplayContentsInvalidated(plat::IDisplayInformation* sender, IInspectable* args);
    HRESULT DispatchDpiChanged(plat::IDisplayInformation* sender, IInspectable* args);
    HRESULT UnlessClosed(HRESULT hr) const;

    plat::ComPtr<plat::IDisplayInformation> display_;  // the one subscribed to
    bool displaySubscribed_ = false;
    bool panelSubscribed_ = false;
};

}  // namespace Velnar::Video
