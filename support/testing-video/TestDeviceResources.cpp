// The test subclass of DeviceResources and the test component's class table.
#include "TestDeviceResources.h"

#include "DeviceResources.h"

#include <mutex>
#include <string>

namespace Velnar::Testing {
namespace {

using Video::DeviceResources;

// Runs DeviceResources as a test drives it: the interface methods read its protected fields or
// call it, while the overridden hooks and handlers write down that they ran. Both kinds of
// override go through Record, which appends the name to the log and answers the failure armed with
// FailHook, if it is for that name. Hooks do nothing more; handlers go on to the base
// implementation unless Record failed. The log and the armed failure are shared between threads
// and are touched only under mutex_. The class table at the end is what the component exports, so
// tests create the object by class name.
class TestDeviceResources final
    : public rt::Extends<TestDeviceResources, DeviceResources, ITestDeviceResources, plat::IClosable> {
public:
    static constexpr std::u16string_view kName = kTestDeviceResourcesClass;
    using Factory = rt::PlainFactory<TestDeviceResources>;

    HRESULT get_Log(HSTRING* log) override {
        return Call(log, [&] {
            // The lock is held until the string copy is made, so a hook on another thread cannot
            // change log_ halfway through.
            std::lock_guard lock(mutex_);
            return plat::HString(log_);
        });
    }
    HRESULT ClearLog() override {
        return Call([&] {
            std::lock_guard lock(mutex_);
            // Only the log is emptied; a failure armed with FailHook stays armed.
            log_.clear();
        });
    }
    HRESULT GetState(DeviceResourcesState* state) override {
        return Call(state, [&] {
            // The values are matched by position, so their order must follow the members of
            // DeviceResourcesState. The last four report only whether a pointer is set, which
            // spares the test a reference to the object.
            return DeviceResourcesState{LogicalSize,
                                        OutputSize,
                                        RenderTargetSize,
                                        ScreenViewport,
                                        Dpi,
                                        CompositionScaleX,
                                        CompositionScaleY,
                                        NativeOrientation,
                                        CurrentOrientation,
                                        OrientationTransform2D,
                                        bool(Panel),
                                        bool(RenderTargetView),
                                        bool(DepthStencilView),
                                        bool(Direct2DTargetBitmap)};
        });
    }
    HRESULT GetDevice(plat::ID3D11Device2** device) override {
        return Call(device, [&] { return Direct3DDevice; });
    }
    HRESULT GetSwapChain(plat::IDXGISwapChain1** swapChain) override {
        return Call(swapChain, [&] { return SwapChain; });
    }
    HRESULT GetDirect2DContext(plat::ID2D1DeviceContext1** context) override {
        return Call(context, [&] { return Direct2DContext; });
    }
    HRESULT GetDirect2DFactory(plat::ID2D1Factory2** factory) override {
        return Call(factory, [&] { return Direct2DFactory; });
    }
    HRESULT GetDirectWriteFactory(plat::IDWriteFactory2** factory) override {
        return Call(factory, [&] { return DirectWriteFactory; });
    }
    HRESULT GetImagingFactory(plat::IWICImagingFactory2** factory) override {
        return Call(factory, [&] { return ImagingFactory; });
    }
    HRESULT Present() override {
        // The qualified name is needed: a plain Present() would find this override and call itself
        // without end. Trim works the same way.
        return Call([&] { DeviceResources::Present(); });
    }
    HRESULT Trim() override {
        return Call([&] { DeviceResources::Trim(); });
    }
    HRESULT FailHook(HSTRING hook, HRESULT code) override {
        return Call([&] {
            std::lock_guard lock(mutex_);
            // There is one slot, so arming a second hook replaces the first. The name must equal
            // the logged one exactly, for example "OnReleased".
            failHook_ = plat::View(hook);
            failCode_ = code;
        });
    }
    // As a closing renderer does: closed first, then DeviceResources releases.
    void OnClose() override { CloseResources(); }

    // The hooks from here to OnDeviceRestored do not call the base class's versions.
    HRESULT OnInitialized() override { return Hook(u"OnInitialized"); }
    HRESULT OnIndependentResourcesCreated() override { return Hook(u"OnIndependentResourcesCreated"); }
    HRESULT OnSizeDependentResourcesCreated() override { return Hook(u"OnSizeDependentResourcesCreated"); }
    HRESULT OnDeviceResourcesCreated() override { return Hook(u"OnDeviceResourcesCreated"); }
    HRESULT OnReleased() override { return Hook(u"OnReleased"); }
    HRESULT OnDeviceLost() override { return Hook(u"OnDeviceLost"); }
    HRESULT OnDeviceRestored() override { return Hook(u"OnDeviceRestored"); }
    HRESULT OnCompositionScaleChanged(plat::ISwapChainPanel* sender, IInspectable* args) override {
        // Handler gets the base call as a lambda so that it can log first and skip the call. The
        // qualified name keeps it from coming back to this override.
        return Handler(u"OnCompositionScaleChanged",
                       [&] { return DeviceResources::OnCompositionScaleChanged(sender, args); });
    }
    HRESULT OnPanelSizeChanged(IInspectable* sender, plat::ISizeChangedEventArgs* args) override {
        return Handler(u"OnPanelSizeChanged", [&] { return DeviceResources::OnPanelSizeChanged(sender, args); });
    }
    HRESULT OnOrientationChanged(plat::IDisplayInformation* sender, IInspectable* args) override {
        return Handler(u"OnOrientationChanged", [&] { return DeviceResources::OnOrientationChanged(sender, args); });
    }
    HRESULT OnDisplayContentsInvalidated(plat::IDisplayInformation* sender, IInspectable* args) override {
        return Handler(u"OnDisplayContentsInvalidated",
                       [&] { return DeviceResources::OnDisplayContentsInvalidated(sender, args); });
    }
    HRESULT OnDpiChanged(plat::IDisplayInformation* sender, IInspectable* args) override {
        return Handler(u"OnDpiChanged", [&] { return DeviceResources::OnDpiChanged(sender, args); });
    }

private:
    // Logs the name; answers the failure set for it, once.
    HRESULT Record(std::u16string_view name) {
        std::lock_guard lock(mutex_);
        // The separator goes before each name but the first, so OnInitialized and then OnReleased
        // give "OnInitialized,OnReleased".
        if (!log_.empty()) log_ += u',';
        log_ += name;
        if (failHook_ != name) return S_OK;
        // An empty failHook_ means nothing is armed, as no logged name is empty. failCode_ can
        // keep its old value, since it is read only after a match.
        failHook_.clear();
        return failCode_;
    }
    HRESULT Hook(std::u16string_view name) {
        return Call([&] { plat::ThrowIfFailed(Record(name)); });
    }
    template <class F>
    HRESULT Handler(std::u16string_view name, F&& base) {
        // A handler that is made to fail is still logged, but its base part does not run. Record
        // has released mutex_ by the time base() starts, so hooks raised from inside it can log
        // without locking the mutex twice.
        if (HRESULT hr = Record(name); FAILED(hr)) return hr;
        return base();
    }

    std::mutex mutex_;  // hooks run on the UI thread and on the test's
    std::u16string log_;
    std::u16string failHook_;
    HRESULT failCode_ = S_OK;
};

constexpr rt::ClassEntry kClasses[] = {
    rt::Entry<TestDeviceResources>(),
};

}  // namespace
}  // namespace Velnar::Testing

// This stands outside the namespaces, so the table is named in full; the unnamed namespace around
// it needs no mention.
VELNAR_COMPONENT_EXPORTS(Velnar::Testing::kClasses)
