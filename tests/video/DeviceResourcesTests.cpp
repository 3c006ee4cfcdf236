// DeviceResources, through the test subclass that records its hooks, on the simulated
// panel and display.
#include "VideoTestSupport.h"

#include <TestDeviceResources.h>
#include <Velnar/Video/VideoInterfaces.h>

#include <platform/Xaml.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace plat;
using namespace video_test;
using Velnar::Testing::DeviceResourcesState;
using Velnar::Testing::ITestDeviceResources;
using Velnar::Video::IDeviceResourcesPublicNonVirtuals;
using O = DisplayOrientations;

// Names stand in call order, joined by commas without spaces. Tests compare the whole string, so a
// missing, extra or reordered hook fails them.
constexpr char16_t kAttachHooks[] =
    u"OnIndependentResourcesCreated,OnDeviceResourcesCreated,OnInitialized,OnSizeDependentResourcesCreated";
// The device and size layers are made again after a loss. OnIndependentResourcesCreated is absent
// because that layer survives the device.
constexpr char16_t kDeviceLostHooks[] =
    u"OnDeviceLost,OnDeviceResourcesCreated,OnSizeDependentResourcesCreated,OnDeviceRestored";

// Gives each test its own instance and short wrappers around its getters. Attach goes through the
// UI thread, while the getters run on the test's thread. Tests usually clear the log just before a
// step, so that what Log returns afterwards belongs to that step alone.
class DeviceResourcesTest : public ::testing::Test {
protected:
    // Runs once, before the suite's first test; Make can activate the class by name only after
    // this registration.
    static void SetUpTestSuite() {
        ASSERT_EQ(
            RoRegisterActivatableClass(Velnar::Testing::kTestDeviceResourcesClass, Velnar::Testing::kTestVideoLibrary),
            S_OK);
    }
    // Faults and graphics state are reset before the instance is made, so nothing armed by an
    // earlier test can touch it.
    void SetUp() override {
        sim::ClearFaults();
        sim::ResetGraphics();
        resources_ = Make();
        ASSERT_TRUE(resources_);
    }
    // The release comes before the wait: work still queued on the UI thread, such as a binding,
    // then runs out here and not in the next test.
    void TearDown() override {
        sim::ClearFaults();
        resources_ = nullptr;
        sim::WaitForUiIdle();
    }

    static ComPtr<ITestDeviceResources> Make() {
        return test::Activate<ITestDeviceResources>(Velnar::Testing::kTestDeviceResourcesClass);
    }
    ComPtr<IDeviceResourcesPublicNonVirtuals> Public() { return resources_.As<IDeviceResourcesPublicNonVirtuals>(); }

    // As the host does: on the UI thread; then one more dispatcher turn for the binding.
    HRESULT Attach(ISwapChainPanel* panel) {
        // Starts as a failure, so a lambda that did not run can't pass for success.
        HRESULT hr = E_FAIL;
        sim::RunOnUiThread([&] { hr = Public()->SetSwapChainPanel(panel); });
        sim::WaitForUiIdle();
        return hr;
    }
    // Attaches a panel and clears the log, leaving only the hooks of the step under test for later
    // checks. It uses EXPECT because gtest's ASSERT macros need a function that returns void; the
    // caller gets the panel even when the attach failed.
    ComPtr<ISwapChainPanel> AttachNew(double width = 480, double height = 800, float scale = 1.0f) {
        auto panel = sim::CreateSwapChainPanel(width, height, scale, scale);
        EXPECT_EQ(Attach(panel.Get()), S_OK);
        ClearLog();
        return panel;
    }

    std::u16string Log() {
        HString log;
        resources_->get_Log(log.Put());
        return std::u16string(log.View());
    }
    void ClearLog() { resources_->ClearLog(); }
    // Counts whole names by putting commas around both the log and the hook. For the log
    // "OnDpiChanged,OnReleased" it looks for ",OnReleased," in ",OnDpiChanged,OnReleased," and
    // finds one, and a name that is merely part of a longer one does not count. The search moves
    // on by one character, not by the needle's length, because two equal neighbours share a comma:
    // in ",A,A," the matches start at 0 and 2.
    int Count(std::u16string_view hook) {
        std::u16string log = u",";
        log += Log();
        log += u',';
        std::u16string needle = u",";
        needle += hook;
        needle += u',';
        int n = 0;
        for (size_t at = log.find(needle); at != std::u16string::npos; at = log.find(needle, at + 1)) ++n;
        return n;
    }
    // The struct is zeroed first, so the fields have defined values even when GetState fails and
    // the test goes on.
    DeviceResourcesState State() {
        DeviceResourcesState s{};
        EXPECT_EQ(resources_->GetState(&s), S_OK);
        return s;
    }
    // The code of the call is dropped here, as in Chain and Context: when there is no such object
    // the pointer stays null, and tests check that.
    ComPtr<ID3D11Device2> Device() {
        ComPtr<ID3D11Device2> d;
        resources_->GetDevice(d.Put());
        return d;
    }
    ComPtr<IDXGISwapChain1> Chain() {
        ComPtr<IDXGISwapChain1> c;
        resources_->GetSwapChain(c.Put());
        return c;
    }
    ComPtr<ID2D1DeviceContext1> Context() {
        ComPtr<ID2D1DeviceContext1> c;
        resources_->GetDirect2DContext(c.Put());
        return c;
    }
    // Makes the named hook fail with the given code, which stands in for a subclass whose override
    // fails in the middle of a rebuild.
    void FailHook(std::u16string_view hook, HRESULT code) {
        HString name(hook);
        resources_->FailHook(name.Get(), code);
    }
    static std::string Narrow(const std::u16string& s) { return test::Narrow(s); }

    ComPtr<ITestDeviceResources> resources_;
};

// The class is there to be derived from: its factory refuses plain activation but offers the
// protected factory. The instance under test is such a subclass, so the protected virtuals and
// DependencyObject are both reachable through it.
TEST_F(DeviceResourcesTest, RefusesActivationAndAnswersItsInterfaces) {
    ComPtr<IActivationFactory> factory;
    ASSERT_EQ(test::GetFactory(u"Velnar.Video.DeviceResources", factory), S_OK);
    ComPtr<IInspectable> instance;
    EXPECT_EQ(factory->ActivateInstance(instance.Put()), E_NOTIMPL);
    EXPECT_TRUE(factory.TryAs<Velnar::Video::IDeviceResourcesProtectedFactory>());
    EXPECT_EQ(test::ClassName(factory.Get()), u"Velnar.Video.__DeviceResourcesActivationFactory");

    EXPECT_TRUE(resources_.TryAs<Velnar::Video::IDeviceResourcesProtectedVirtuals>());
    ComPtr<ICoreDispatcher> dispatcher;
    ASSERT_TRUE(resources_.TryAs<IDependencyObject>()) << "composed over DependencyObject";
    EXPECT_EQ(resources_.As<IDependencyObject>()->get_Dispatcher(dispatcher.Put()), S_OK);
    // Before any attach nothing has been read from a display: DPI is the marker -1, the scale is
    // 1, and the matrix's _11 is 0, not the 1 of an identity.
    DeviceResourcesState s = State();
    EXPECT_EQ(s.Dpi, -1.0f);
    EXPECT_EQ(s.CompositionScaleX, 1.0f);
    EXPECT_EQ(s.OrientationTransform2D._11, 0.0f);
}

// Follows one attach on a 480 x 800 panel at scale 1 and 96 DPI, then checks what each layer left
// behind: the factories, the device with its settings, and the chain with the views and target
// over it.
TEST_F(DeviceResourcesTest, AttachBuildsTheThreeLayersAndBindsAfterADispatcherTurn) {
    auto panel = sim::CreateSwapChainPanel(480, 800);
    // The counters are running totals, so the checks compare against this snapshot and not against
    // fixed numbers.
    const auto before = sim::Counters();
    HRESULT hr = E_FAIL;
    bool boundInline = true;
    // Both statements run in the same dispatcher turn, so the second one looks at the panel before
    // any queued work can run. boundInline starts as true, so it turns false only if the lambda
    // really looked.
    sim::RunOnUiThread([&] {
        hr = Public()->SetSwapChainPanel(panel.Get());
        boundInline = sim::BoundSwapChain(panel.Get()) != nullptr;
    });
    ASSERT_EQ(hr, S_OK);
    EXPECT_FALSE(boundInline) << "the binding waits for a later turn, also on the UI thread";
    sim::WaitForUiIdle();
    EXPECT_TRUE(SameObject(sim::BoundSwapChain(panel.Get()).Get(), Chain().Get()));
    EXPECT_EQ(Log(), kAttachHooks);
    EXPECT_EQ(sim::Counters().bindings, before.bindings + 1);
    EXPECT_EQ(sim::Counters().hardwareDevices, before.hardwareDevices + 1);

    DXGI_SWAP_CHAIN_DESC1 desc{};
    Chain()->GetDesc1(&desc);
    EXPECT_EQ(desc.Width, 480u);
    EXPECT_EQ(desc.Height, 800u);
    // The flip model needs at least two buffers; a smaller count would make swap chain creation
    // fail.
    EXPECT_EQ(desc.BufferCount, 2u);
    EXPECT_EQ(desc.SwapEffect, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL);
    EXPECT_EQ(desc.AlphaMode, DXGI_ALPHA_MODE_IGNORE);
    // A latency of 1 lets at most one frame queue up, which keeps what is shown close to what was
    // drawn last.
    uint32_t latency = 0;
    Device().As<IDXGIDevice3>()->GetMaximumFrameLatency(&latency);
    EXPECT_EQ(latency, 1u);
    D3D_FEATURE_LEVEL level{};
    Device()->GetFeatureLevel(&level);
    EXPECT_EQ(level, D3D_FEATURE_LEVEL_11_1);
    DeviceResourcesState s = State();
    EXPECT_EQ(s.Dpi, 96.0f);
    EXPECT_TRUE(s.HasRenderTargetView && s.HasDepthStencilView && s.HasTargetBitmap && s.HasPanel);
    float dpiX = 0, dpiY = 0;
    Context()->GetDpi(&dpiX, &dpiY);
    EXPECT_EQ(dpiX, 96.0f);
    D2D1_TEXT_ANTIALIAS_MODE mode{};
    Context()->GetTextAntialiasMode(&mode);
    EXPECT_EQ(mode, D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    ComPtr<ID2D1Factory2> factory;
    ComPtr<IDWriteFactory2> write;
    ComPtr<IWICImagingFactory2> imaging;
    resources_->GetDirect2DFactory(factory.Put());
    resources_->GetDirectWriteFactory(write.Put());
    resources_->GetImagingFactory(imaging.Put());
    EXPECT_TRUE(factory && write && imaging);
}

// The output size is the panel's size times its scale, raised to at least 1 on each side, and NaN
// ends at 1 as well. The buffers then drop the fraction: 533.33 x 1.5 is 799.995, which gives 799
// pixels and not 800.
TEST_F(DeviceResourcesTest, SizesFromThePanelAndItsScale) {
    struct Case {
        const char* what;
        double width, height;
        float scale;
        float outputWidth, outputHeight;
        uint32_t bufferWidth, bufferHeight;
    };
    const double nan = std::nan("");
    // Expected outputs are written in float arithmetic, as in 533.33f * 1.5f, because they are
    // compared for exact equality.
    const Case cases[] = {
        {"0 x 0", 0, 0, 1.0f, 1.0f, 1.0f, 1, 1},
        {"533.33 at 1.5", 533.33, 400, 1.5f, 533.33f * 1.5f, 600.0f, 799, 600},
        {"a fraction below one pixel", 0.5, 100, 1.0f, 1.0f, 100.0f, 1, 100},
        {"NaN", nan, 100, 2.0f, 1.0f, 200.0f, 1, 200},
    };
    for (const Case& c : cases) {
        auto panel = sim::CreateSwapChainPanel(c.width, c.height, c.scale, c.scale);
        ASSERT_EQ(Attach(panel.Get()), S_OK) << c.what;
        DeviceResourcesState s = State();
        EXPECT_EQ(s.OutputSize.Width, c.outputWidth) << c.what;
        EXPECT_EQ(s.OutputSize.Height, c.outputHeight) << c.what;
        EXPECT_EQ(s.ScreenViewport.Width, s.RenderTargetSize.Width) << c.what << ": the viewport is not rounded";
        DXGI_SWAP_CHAIN_DESC1 desc{};
        Chain()->GetDesc1(&desc);
        EXPECT_EQ(desc.Width, c.bufferWidth) << c.what;
        EXPECT_EQ(desc.Height, c.bufferHeight) << c.what;
        // The chain's matrix undoes the composition scale: at 1.5 its _11 is 1 / 1.5, so one
        // buffer pixel covers one physical pixel instead of being enlarged.
        DXGI_MATRIX_3X2_F m{};
        Chain().As<IDXGISwapChain2>()->GetMatrixTransform(&m);
        EXPECT_EQ(m._11, 1.0f / c.scale) << c.what;
    }
    // The fractional panel is attached again because the loop ended on the NaN one. The viewport
    // must keep the .995 that the buffer width of 799 lost.
    auto panel = sim::CreateSwapChainPanel(533.33, 400, 1.5f, 1.5f);
    ASSERT_EQ(Attach(panel.Get()), S_OK);
    EXPECT_NEAR(State().ScreenViewport.Width, 799.995f, 0.001f);
    EXPECT_GT(State().ScreenViewport.Width, 799.0f);
}

// The rotation follows from how far the current orientation is turned from the native one, and the
// matrix carries logical coordinates into the turned buffer. For 90 degrees (x, y) becomes (H - y,
// x): the logical top-left (0, 0) lands at (200, 0) of a buffer 200 wide. For 270 degrees it
// becomes (y, W - x), and for 180 (W - x, H - y).
TEST_F(DeviceResourcesTest, RotationTableTransformsAndWhatThePanelShows) {
    struct Case {
        O native, current;
        DXGI_MODE_ROTATION rotation;
        D2D1_MATRIX_3X2_F transform;  // W 300, H 200
    };
    // The sides differ so that swapped sides or offsets show up in the numbers.
    const float W = 300, H = 200;
    const Case cases[] = {
        {O::Landscape, O::Landscape, DXGI_MODE_ROTATION_IDENTITY, {1, 0, 0, 1, 0, 0}},
        {O::Landscape, O::Portrait, DXGI_MODE_ROTATION_ROTATE270, {0, -1, 1, 0, 0, W}},
        {O::Landscape, O::LandscapeFlipped, DXGI_MODE_ROTATION_ROTATE180, {-1, 0, 0, -1, W, H}},
        {O::Landscape, O::PortraitFlipped, DXGI_MODE_ROTATION_ROTATE90, {0, 1, -1, 0, H, 0}},
        {O::Portrait, O::Landscape, DXGI_MODE_ROTATION_ROTATE90, {0, 1, -1, 0, H, 0}},
        {O::Portrait, O::Portrait, DXGI_MODE_ROTATION_IDENTITY, {1, 0, 0, 1, 0, 0}},
        {O::Portrait, O::LandscapeFlipped, DXGI_MODE_ROTATION_ROTATE270, {0, -1, 1, 0, 0, W}},
        {O::Portrait, O::PortraitFlipped, DXGI_MODE_ROTATION_ROTATE180, {-1, 0, 0, -1, W, H}},
    };
    for (const Case& c : cases) {
        const std::string what =
            "native " + std::to_string(int(c.native)) + ", current " + std::to_string(int(c.current));
        // Both orientations must be set before the attach, since the native one is read only then.
        sim::SetNativeOrientation(c.native);
        sim::SetCurrentOrientation(c.current);
        auto panel = sim::CreateSwapChainPanel(W, H);
        ASSERT_EQ(Attach(panel.Get()), S_OK) << what;
        DeviceResourcesState s = State();
        const D2D1_MATRIX_3X2_F& t = s.OrientationTransform2D;
        EXPECT_TRUE(t._11 == c.transform._11 && t._12 == c.transform._12 && t._21 == c.transform._21 &&
                    t._22 == c.transform._22 && t._31 == c.transform._31 && t._32 == c.transform._32)
            << what << ": (" << t._11 << ", " << t._12 << ", " << t._21 << ", " << t._22 << ", " << t._31 << ", "
            << t._32 << ")";
        DXGI_MODE_ROTATION rotation{};
        Chain()->GetRotation(&rotation);
        EXPECT_EQ(rotation, c.rotation) << what;
        // A quarter turn swaps the sides: the 300 x 200 panel gets a render target 200 wide. A
        // half turn keeps them.
        const bool quarter = c.rotation == DXGI_MODE_ROTATION_ROTATE90 || c.rotation == DXGI_MODE_ROTATION_ROTATE270;
        EXPECT_EQ(s.RenderTargetSize.Width, quarter ? H : W) << what;

        // A mark at the logical top-left, drawn through the transform, shows there.
        auto context = Context();
        ComPtr<ID2D1SolidColorBrush> red;
        D2D1_COLOR_F colour{1, 0, 0, 1}, black{0, 0, 0, 1};
        context->CreateSolidColorBrush(&colour, nullptr, red.Put());
        // Drawing and presenting stay between Lock and Unlock, because handlers on the UI thread
        // rebuild the same target under this lock.
        ASSERT_EQ(resources_.As<IDeviceResourcesPublicNonVirtuals>()->Lock(), S_OK);
        context->BeginDraw();
        context->Clear(&black);
        context->SetTransform(&s.OrientationTransform2D);
        D2D1_RECT_F mark{0, 0, 40, 20};
        context->FillRectangle(&mark, red.Get());
        EXPECT_EQ(context->EndDraw(nullptr, nullptr), S_OK) << what;
        EXPECT_EQ(resources_->Present(), S_OK) << what;
        ASSERT_EQ(resources_.As<IDeviceResourcesPublicNonVirtuals>()->Unlock(), S_OK);
        // The panel is read as a viewer sees it, so the size is 300 x 200 again in each case.
        // Samples keep 2 pixels away from the edges of the 40 x 20 mark: (38, 18) is inside, (42,
        // 2) and (2, 22) are outside. The last one, (298, 198), is the opposite corner, which
        // would be red if the content were upside down.
        sim::Image image;
        ASSERT_EQ(sim::ReadPanel(panel.Get(), &image), S_OK) << what;
        EXPECT_EQ(image.width, uint32_t(W)) << what;
        EXPECT_EQ(image.height, uint32_t(H)) << what;
        EXPECT_EQ(image.Pixel(2, 2), 0xFFFF0000u) << what;
        EXPECT_EQ(image.Pixel(38, 18), 0xFFFF0000u) << what;
        EXPECT_EQ(image.Pixel(42, 2), 0xFF000000u) << what << ": beyond the mark's width";
        EXPECT_EQ(image.Pixel(2, 22), 0xFF000000u) << what << ": below it";
        EXPECT_EQ(image.Pixel(uint32_t(W) - 2, uint32_t(H) - 2), 0xFF000000u) << what;
    }
}

// The failure falls between two steps of the size layer, so after E_FAIL an instance can hold a
// swap chain without a render target view, and the hook that ends the layer has not run.
TEST_F(DeviceResourcesTest, OrientationNoneFailsAfterTheSwapChainStep) {
    sim::SetCurrentOrientation(O::None);
    auto panel = sim::CreateSwapChainPanel(100, 100);
    EXPECT_EQ(Attach(panel.Get()), E_FAIL);
    EXPECT_TRUE(Chain()) << "the swap chain was made before the rotation failed";
    EXPECT_EQ(Count(u"OnSizeDependentResourcesCreated"), 0);
    EXPECT_FALSE(State().HasRenderTargetView);
}

TEST_F(DeviceResourcesTest, WarpWhenNoHardwareDeviceAndTheWarpFailureWhenNeither) {
    // The count of -1 keeps the fault armed beyond its first use. The second half depends on that:
    // there the hardware device must fail again before WARP is tried.
    sim::SetFault(sim::kFaultHardwareDevice, DXGI_ERROR_UNSUPPORTED, -1);
    AttachNew();
    ASSERT_TRUE(Device());
    EXPECT_TRUE(IsSoftware(Device().Get()));
    D3D_FEATURE_LEVEL level{};
    uint32_t flags = 0;
    Device()->GetFeatureLevel(&level);
    Device()->GetCreationFlags(&flags);
    EXPECT_EQ(level, D3D_FEATURE_LEVEL_11_1);
    EXPECT_EQ(flags, D3D11_CREATE_DEVICE_BGRA_SUPPORT);

    // A new instance starts with an empty log, so the last check shows the run stopping right
    // after the independent layer.
    resources_ = Make();
    sim::SetFault(sim::kFaultWarpDevice, E_OUTOFMEMORY, -1);
    auto panel = sim::CreateSwapChainPanel(100, 100);
    EXPECT_EQ(Attach(panel.Get()), E_OUTOFMEMORY) << "only the WARP failure is reported";
    EXPECT_EQ(Log(), u"OnIndependentResourcesCreated");
}

// Present meets the loss itself, remakes the device and everything that depends on it before it
// returns, and reports success. The host therefore has no loss to handle, but has to fetch device,
// chain and context again.
TEST_F(DeviceResourcesTest, DeviceRemovedAtPresentIsRebuiltOnce) {
    auto panel = AttachNew();
    // Holding the old device and chain keeps them alive; otherwise a new object could be given the
    // same address and look unchanged.
    auto oldDevice = Device();
    auto oldChain = Chain();
    const auto before = sim::Counters();
    sim::SetFault(sim::kFaultPresent, DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(resources_->Present(), S_OK) << "a lost device is no failure";
    EXPECT_EQ(Log(), kDeviceLostHooks);
    EXPECT_EQ(sim::Counters().discards, before.discards + 2) << "both views discarded whatever Present said";
    EXPECT_NE(Device(), oldDevice);
    EXPECT_NE(Chain(), oldChain);
    // The rebuilt chain is bound in a later dispatcher turn, just as after an attach.
    sim::WaitForUiIdle();
    EXPECT_TRUE(SameObject(sim::BoundSwapChain(panel.Get()).Get(), Chain().Get())) << "the new swap chain is bound";
    EXPECT_EQ(Count(u"OnIndependentResourcesCreated"), 0);
    float dpi = 0, dpiY = 0;
    Context()->GetDpi(&dpi, &dpiY);
    EXPECT_EQ(dpi, 96.0f) << "the new context has the stored DPI";
    ClearLog();
    EXPECT_EQ(resources_->Present(), S_OK);
    EXPECT_EQ(Log(), u"") << "the fault fired once";
}

// In the first three cases the device itself is removed and Present finds it so; in the fourth
// Present returns the code for a device that was not removed. Both ways must lead to the same
// rebuild.
TEST_F(DeviceResourcesTest, EveryRemovalReasonIsRebuiltAtTheNextPresent) {
    struct Case {
        const char* what;
        std::function<void()> lose;
    };
    const Case cases[] = {
        {"hung", [] { sim::RemoveDevices(DXGI_ERROR_DEVICE_HUNG); }},
        {"reset", [] { sim::RemoveDevices(DXGI_ERROR_DEVICE_RESET); }},
        {"a driver's internal error", [] { sim::RemoveDevices(DXGI_ERROR_DRIVER_INTERNAL_ERROR); }},
        {"hung at Present", [] { sim::SetFault(sim::kFaultPresent, DXGI_ERROR_DEVICE_HUNG); }},
    };
    auto panel = AttachNew();
    // The cases share one instance, so each loss strikes the device that the previous rebuild
    // made.
    for (const Case& c : cases) {
        auto lost = Device();
        c.lose();
        // Cleared after the loss and before Present, so the log shows what Present alone sets off.
        ClearLog();
        EXPECT_EQ(resources_->Present(), S_OK) << c.what << ": a lost device is made again, not a failure";
        EXPECT_EQ(Log(), kDeviceLostHooks) << c.what;
        EXPECT_NE(Device(), lost) << c.what;
        EXPECT_EQ(Device()->GetDeviceRemovedReason(), S_OK) << c.what;
        ClearLog();
        // Further frames show that the new device is not taken for lost as well, which would mean
        // a rebuild on each frame.
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(resources_->Present(), S_OK) << c.what << ": frame " << frame << " after the loss";
        EXPECT_EQ(Log(), u"") << c.what << ": the hooks ran once";
        sim::WaitForUiIdle();
        EXPECT_TRUE(SameObject(sim::BoundSwapChain(panel.Get()).Get(), Chain().Get())) << c.what;
    }
}

// With a chain already present the size layer resizes it, so a loss found there starts a full
// rebuild from inside that layer. The rebuild runs the size layer to its end, and the interrupted
// outer run must then stop, or OnSizeDependentResourcesCreated would be logged twice.
TEST_F(DeviceResourcesTest, DeviceResetAtResizeBuffersEndsTheInterruptedRun) {
    AttachNew();
    sim::SetFault(sim::kFaultResizeBuffers, DXGI_ERROR_DEVICE_RESET);
    EXPECT_EQ(Public()->CreateSizeDependentResources(), S_OK);
    EXPECT_EQ(Log(), kDeviceLostHooks) << "each hook once; the interrupted run adds nothing";
    EXPECT_TRUE(State().HasTargetBitmap);

    ClearLog();
    // DXGI resizes buffers only when nothing refers to them any more, so the target bitmap is
    // already gone when the call fails, and the failure leaves the context without one.
    sim::SetFault(sim::kFaultResizeBuffers, E_OUTOFMEMORY);
    EXPECT_EQ(Public()->CreateSizeDependentResources(), E_OUTOFMEMORY) << "other codes are thrown";
    EXPECT_EQ(Log(), u"");
    EXPECT_FALSE(State().HasTargetBitmap) << "the context has no target until a run succeeds";
}

// Two conditions call for a rebuild: the default adapter is no longer the device's, or the device
// reports a removal reason. The first raise meets neither, and each case then brings about one of
// them.
TEST_F(DeviceResourcesTest, DisplayContentsInvalidatedJudgesTheAdapterAndTheDevice) {
    AttachNew();
    auto first = Device();
    ASSERT_EQ(sim::InvalidateDisplayContents(), S_OK);
    EXPECT_EQ(Log(), u"OnDisplayContentsInvalidated") << "same adapter, healthy device: nothing";
    EXPECT_EQ(Device(), first);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a new default adapter", [] { sim::ChangeDefaultAdapter(); }},
        {"the device removed", [] { sim::RemoveDevices(DXGI_ERROR_DEVICE_REMOVED); }},
    };
    for (const Case& c : cases) {
        auto before = Device();
        c.change();
        ClearLog();
        ASSERT_EQ(sim::InvalidateDisplayContents(), S_OK) << c.what;
        EXPECT_EQ(Log(), std::u16string(u"OnDisplayContentsInvalidated,") + kDeviceLostHooks) << c.what;
        EXPECT_NE(Device(), before) << c.what;
        EXPECT_EQ(Device()->GetDeviceRemovedReason(), S_OK) << c.what;
    }
    ClearLog();
    // The handler needs a DXGI factory to find the current default adapter. When that can't be
    // made there is nothing to judge, so the error goes back through the raise and no rebuild
    // starts.
    sim::SetFault(sim::kFaultCreateDxgiFactory, E_OUTOFMEMORY);
    EXPECT_EQ(sim::InvalidateDisplayContents(), E_OUTOFMEMORY) << "a failing factory reaches the event source";
    EXPECT_EQ(Count(u"OnDeviceLost"), 0);
}

// An event costs one rebuild of the size layer whatever its value, and a second when the value
// differs from the stored one. From 96 DPI, raising 96 again counts 1, 144 counts 2, and going
// back to 96 counts 2 again.
TEST_F(DeviceResourcesTest, ChangeHandlersRebuildOnceWhenUnchangedAndTwiceWhenChanged) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::function<HRESULT(ISwapChainPanel*)> raise;
        int rebuilds;
    };
    // The rows build on each other: each starts from the values the one before left, so moving or
    // removing a row can change the count expected of the next. For example, "DPI back" counts 2
    // only because the row before it stored 144.
    const Case cases[] = {
        {"same DPI", [](ISwapChainPanel*) { return sim::SetLogicalDpi(96); }, 1},
        {"new DPI", [](ISwapChainPanel*) { return sim::SetLogicalDpi(144); }, 2},
        {"DPI back", [](ISwapChainPanel*) { return sim::SetLogicalDpi(96); }, 2},
        {"same orientation", [](ISwapChainPanel*) { return sim::SetCurrentOrientation(O::Portrait); }, 1},
        {"new orientation", [](ISwapChainPanel*) { return sim::SetCurrentOrientation(O::Landscape); }, 2},
        {"same size", [](ISwapChainPanel* p) { return sim::SetPanelSize(p, 480, 800); }, 1},
        {"one side of the size", [](ISwapChainPanel* p) { return sim::SetPanelSize(p, 480, 640); }, 2},
        {"same scale", [](ISwapChainPanel* p) { return sim::SetCompositionScale(p, 1.0f, 1.0f); }, 1},
        {"NaN scale", [=](ISwapChainPanel* p) { return sim::SetCompositionScale(p, nan, nan); }, 2},
        {"NaN scale again: NaN never equals", [=](ISwapChainPanel* p) { return sim::SetCompositionScale(p, nan, nan); },
         2},
        {"vertical scale only", [=](ISwapChainPanel* p) { return sim::SetCompositionScale(p, nan, 2.0f); }, 2},
        {"the horizontal one back", [](ISwapChainPanel* p) { return sim::SetCompositionScale(p, 1.0f, 2.0f); }, 2},
    };
    auto panel = AttachNew();
    for (const Case& c : cases) {
        ClearLog();
        ASSERT_EQ(c.raise(panel.Get()), S_OK) << c.what;
        EXPECT_EQ(Count(u"OnSizeDependentResourcesCreated"), c.rebuilds) << c.what << ": " << Narrow(Log());
    }
    DeviceResourcesState s = State();
    EXPECT_EQ(s.Dpi, 96.0f);
    EXPECT_EQ(s.CurrentOrientation, O::Landscape);
    EXPECT_EQ(s.NativeOrientation, O::Portrait) << "read at attach only";
    EXPECT_EQ(s.LogicalSize.Height, 640.0f);
    EXPECT_EQ(s.CompositionScaleX, 1.0f);
    EXPECT_EQ(s.CompositionScaleY, 2.0f);
    // Landscape on a portrait display: 90 degrees, buffers of height x width.
    EXPECT_EQ(s.OutputSize.Height, 1280.0f);
    // The output is 480 x 1 by 640 x 2, that is 480 x 1280, and the quarter turn makes the long
    // side the width.
    EXPECT_EQ(s.RenderTargetSize.Width, 1280.0f);

    ClearLog();
    ASSERT_EQ(sim::SetLogicalDpi(192), S_OK);
    float dpi = 0, dpiY = 0;
    Context()->GetDpi(&dpi, &dpiY);
    EXPECT_EQ(dpi, 192.0f) << "SetDpi follows a changed DPI";
}

// Covers the lock's rules: one thread holds it, it can't be taken twice, and the event handlers
// take it on their own before they rebuild.
TEST_F(DeviceResourcesTest, HandlersHoldTheLockAndLeaveItOnFailure) {
    auto panel = AttachNew();
    ASSERT_EQ(Public()->Lock(), S_OK);
    EXPECT_EQ(Public()->Lock(), E_ILLEGAL_METHOD_CALL) << "not recursive";
    HRESULT foreign = S_OK;
    std::thread([&] { foreign = Public()->Unlock(); }).join();
    EXPECT_EQ(foreign, E_ILLEGAL_METHOD_CALL) << "only the holder leaves it";
    HRESULT raised = E_FAIL;
    // The raise returns the handler's result and so lasts until the handler is done. On this
    // thread, which holds the lock, it would wait for itself; hence the second thread.
    std::thread raiser([&] { raised = sim::SetLogicalDpi(144); });
    // The pause gives the handler time to arrive at the lock. A slow thread can't fail the test,
    // because the check expects that nothing has happened yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Count(u"OnSizeDependentResourcesCreated"), 0) << "the handler waits for the lock";
    ASSERT_EQ(Public()->Unlock(), S_OK);
    raiser.join();
    EXPECT_EQ(raised, S_OK);
    EXPECT_EQ(Count(u"OnSizeDependentResourcesCreated"), 2);

    // The hook's code travels from the rebuild through the handler to whoever raised the event.
    // The DPI is stored before that, so the state shows 192 although the rebuild failed.
    FailHook(u"OnSizeDependentResourcesCreated", E_OUTOFMEMORY);
    EXPECT_EQ(sim::SetLogicalDpi(192), E_OUTOFMEMORY) << "the rebuild's failure leaves the handler";
    EXPECT_EQ(State().Dpi, 192.0f) << "stored before the rebuild";
    EXPECT_EQ(Public()->Lock(), S_OK) << "left on the failing path";
    EXPECT_EQ(Public()->Unlock(), S_OK);
}

// Setting a null panel is the release. It drops the panel, chain, context, views and target, but
// keeps the device and the recorded sizes, and a later attach builds everything anew.
TEST_F(DeviceResourcesTest, ReleaseKeepsOnlyTheDeviceAndUnsubscribesEverything) {
    auto panel = AttachNew();
    auto device = Device();
    ASSERT_EQ(Attach(nullptr), S_OK);
    EXPECT_EQ(Log(), u"OnReleased");
    EXPECT_EQ(Device(), device) << "the device stays";
    EXPECT_FALSE(Chain());
    EXPECT_FALSE(Context());
    DeviceResourcesState s = State();
    EXPECT_FALSE(s.HasPanel || s.HasRenderTargetView || s.HasDepthStencilView || s.HasTargetBitmap);
    EXPECT_EQ(s.LogicalSize.Width, 480.0f) << "sizes keep their values";

    ClearLog();
    // Raises each of the five events an attached instance follows, with new values where the event
    // has one, so that a handler left behind would show in the log.
    sim::SetLogicalDpi(144);
    sim::SetCurrentOrientation(O::Landscape);
    sim::InvalidateDisplayContents();
    sim::SetPanelSize(panel.Get(), 100, 100);
    sim::SetCompositionScale(panel.Get(), 2, 2);
    EXPECT_EQ(Log(), u"") << "no handler runs after the release";

    // This attach reads the display afresh: the 144 DPI was set while nothing was subscribed, yet
    // it is in the state afterwards.
    ASSERT_EQ(Attach(panel.Get()), S_OK);
    EXPECT_EQ(Log(), kAttachHooks) << "every layer again";
    EXPECT_NE(Device(), device) << "the device included";
    EXPECT_EQ(State().Dpi, 144.0f);
    EXPECT_EQ(Attach(nullptr), S_OK);

    // An instance that was never attached has nothing to let go, but still accepts null and runs
    // its OnReleased hook. Attach works on resources_, so the UI thread call is written out here.
    auto fresh = Make();
    HRESULT hr = E_FAIL;
    sim::RunOnUiThread([&] { hr = fresh.As<IDeviceResourcesPublicNonVirtuals>()->SetSwapChainPanel(nullptr); });
    EXPECT_EQ(hr, S_OK) << "a release before any attach";
    HString log;
    fresh->get_Log(log.Put());
    EXPECT_EQ(log.View(), u"OnReleased");
}

// Each attach makes a new device, and a swap chain belongs for good to the device it was created
// with. The old chain must therefore be replaced and not just resized to 320 x 240.
TEST_F(DeviceResourcesTest, SecondAttachGetsAFreshSwapChainAndOneSubscription) {
    auto first = AttachNew();
    auto second = sim::CreateSwapChainPanel(320, 240);
    ASSERT_EQ(Attach(second.Get()), S_OK) << "the new device never gets views over the old swap chain";
    ComPtr<ID3D11Device> owner;
    ASSERT_EQ(Chain()->GetDevice(ID3D11Device::iid, owner.PutVoid()), S_OK);
    // SameObject is used because the two pointers have different interface types; COM promises
    // equal pointers only for an object's IUnknown.
    EXPECT_TRUE(SameObject(owner.Get(), Device().Get()));
    EXPECT_TRUE(SameObject(sim::BoundSwapChain(second.Get()).Get(), Chain().Get()));
    DXGI_SWAP_CHAIN_DESC1 desc{};
    Chain()->GetDesc1(&desc);
    EXPECT_EQ(desc.Width, 320u);

    ClearLog();
    ASSERT_EQ(sim::SetLogicalDpi(144), S_OK);
    EXPECT_EQ(Count(u"OnDpiChanged"), 1) << "the display events are subscribed once";
    ClearLog();
    sim::SetPanelSize(first.Get(), 10, 10);
    EXPECT_EQ(Log(), u"") << "the first panel's events are no longer followed";
    ASSERT_EQ(Attach(nullptr), S_OK);
    ClearLog();
    sim::SetLogicalDpi(96);
    EXPECT_EQ(Log(), u"") << "a release removes every subscription";

    // The same panel again: every step but storing it runs anew.
    auto panel = AttachNew(200, 100);
    auto chain = Chain();
    ASSERT_EQ(Attach(panel.Get()), S_OK);
    EXPECT_NE(Chain(), chain);
    EXPECT_TRUE(SameObject(sim::BoundSwapChain(panel.Get()).Get(), Chain().Get()));
}

// Running the size layer again without a new panel resizes the existing chain in place. The panel
// is bound to the chain object and not to its buffers, so the binding stays valid.
TEST_F(DeviceResourcesTest, AResizeKeepsTheSwapChainAndItsBinding) {
    auto panel = AttachNew();
    auto chain = Chain();
    const auto before = sim::Counters();
    ASSERT_EQ(Public()->CreateSizeDependentResources(), S_OK);
    // Waiting lets a binding that was queued by mistake run and be counted before the checks.
    sim::WaitForUiIdle();
    EXPECT_EQ(Chain(), chain);
    EXPECT_EQ(sim::Counters().resizes, before.resizes + 1);
    EXPECT_EQ(sim::Counters().bindings, before.bindings) << "a resized swap chain is not bound again";
    EXPECT_EQ(Log(), u"OnSizeDependentResourcesCreated");
    EXPECT_TRUE(State().HasRenderTargetView && State().HasTargetBitmap);
}

// Two kinds of missing input are told apart: a layer that needs an earlier layer refuses with
// E_ILLEGAL_METHOD_CALL, while Present and Trim have nothing to do and succeed.
TEST_F(DeviceResourcesTest, UnmetPreconditionsFailClearlyOrDoNothing) {
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    // None of these calls builds anything, so they can share one instance that was never attached.
    const Case fresh[] = {
        {"size layer without a device", [&] { return Public()->CreateSizeDependentResources(); },
         E_ILLEGAL_METHOD_CALL},
        {"device layer without a factory", [&] { return Public()->CreateDeviceResources(); }, E_ILLEGAL_METHOD_CALL},
        {"Present without a swap chain", [&] { return resources_->Present(); }, S_OK},
        {"Trim before a device", [&] { return resources_->Trim(); }, S_OK},
        {"Unlock without Lock", [&] { return Public()->Unlock(); }, E_ILLEGAL_METHOD_CALL},
    };
    for (const Case& c : fresh) EXPECT_EQ(c.call(), c.expected) << c.what;
    // Now the layers are built by hand in their required order, factories before the device. The
    // size layer still refuses, since it needs a panel or an existing chain to work on.
    ASSERT_EQ(Public()->CreateIndependentResources(), S_OK);
    ASSERT_EQ(Public()->CreateDeviceResources(), S_OK);
    EXPECT_EQ(Public()->CreateSizeDependentResources(), E_ILLEGAL_METHOD_CALL) << "neither panel nor swap chain";
    const int trims = sim::Counters().trims;
    EXPECT_EQ(resources_->Trim(), S_OK);
    EXPECT_EQ(sim::Counters().trims, trims + 1);

    // Released in the same turn: the queued binding finds no panel and no swap chain.
    auto panel = sim::CreateSwapChainPanel(100, 100);
    HRESULT attached = E_FAIL, released = E_FAIL;
    sim::RunOnUiThread([&] {
        attached = Public()->SetSwapChainPanel(panel.Get());
        released = Public()->SetSwapChainPanel(nullptr);
    });
    sim::WaitForUiIdle();
    EXPECT_EQ(attached, S_OK);
    EXPECT_EQ(released, S_OK);
    EXPECT_FALSE(sim::BoundSwapChain(panel.Get()));
}

// The panel is stored and its events are subscribed before its size is judged. An attach that
// fails with E_INVALIDARG therefore leaves an instance that holds the panel and hears its events,
// but has no DPI and no target.
TEST_F(DeviceResourcesTest, NegativePanelSizeFailsAfterThePanelIsHeld) {
    auto panel = sim::CreateSwapChainPanel(-1, 100);
    EXPECT_EQ(Attach(panel.Get()), E_INVALIDARG);
    EXPECT_TRUE(State().HasPanel);
    ClearLog();
    EXPECT_EQ(sim::SetPanelSize(panel.Get(), 100, 100), E_ILLEGAL_METHOD_CALL)
        << "no DPI was read: the rebuild refuses instead of making a target of -1 DPI";
    EXPECT_EQ(Count(u"OnPanelSizeChanged"), 1) << "its handlers were subscribed";
    // Shows that neither the failed attach nor the failed handler kept the lock.
    EXPECT_EQ(Public()->Lock(), S_OK);
    EXPECT_EQ(Public()->Unlock(), S_OK);
}

// Closing shows in two ways: members called by the host answer RO_E_CLOSED, while raised events
// succeed, so a closed instance does not disturb the display or the panel that outlive it.
TEST_F(DeviceResourcesTest, AfterCloseNothingEntersTheLockOrFails) {
    auto panel = AttachNew();
    ASSERT_EQ(resources_.As<IClosable>()->Close(), S_OK);
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
    };
    const Case members[] = {
        {"Lock", [&] { return Public()->Lock(); }},
        {"Unlock", [&] { return Public()->Unlock(); }},
        {"CreateSizeDependentResources", [&] { return Public()->CreateSizeDependentResources(); }},
        {"SetSwapChainPanel", [&] { return Public()->SetSwapChainPanel(panel.Get()); }},
    };
    for (const Case& c : members) EXPECT_EQ(c.call(), RO_E_CLOSED) << c.what;
    struct Event {
        const char* what;
        std::function<HRESULT()> raise;
    };
    const Event events[] = {
        {"DpiChanged", [] { return sim::SetLogicalDpi(144); }},
        {"OrientationChanged", [] { return sim::SetCurrentOrientation(O::Landscape); }},
        {"DisplayContentsInvalidated", [] { return sim::InvalidateDisplayContents(); }},
        {"SizeChanged", [&] { return sim::SetPanelSize(panel.Get(), 10, 10); }},
        {"CompositionScaleChanged", [&] { return sim::SetCompositionScale(panel.Get(), 2, 2); }},
    };
    for (const Event& e : events) EXPECT_EQ(e.raise(), S_OK) << e.what << " reaches no closed handler";
}

TEST_F(DeviceResourcesTest, CloseWhileTheUiThreadHandlesDisplayEvents) {
    // Close on this thread while the UI thread runs handlers that rebuild under the lock:
    // each handler finishes before the release or finds the object closed. The sanitizer
    // builds are what see a release under a running handler.
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        // Closing is final, so each round needs a new instance.
        resources_ = Make();
        auto panel = AttachNew();
        std::atomic<bool> stop{false};
        std::atomic<int> raised{0};
        // Keeps the first failing code. Only the raiser writes it and this thread reads it after
        // the join, so it needs no atomic.
        HRESULT failure = S_OK;
        std::thread raiser([&] {
            for (int i = 0; !stop.load(); ++i) {
                HRESULT hr = S_OK;
                // i % 3 picks the event and i % 2 its value. DPI comes up at i = 0, 3, 6 with 144,
                // 96, 144, so each repeat brings a changed value and the longer path with two
                // rebuilds.
                switch (i % 3) {
                    case 0: hr = sim::SetLogicalDpi(i % 2 ? 96.0f : 144.0f); break;
                    case 1: hr = sim::SetCurrentOrientation(i % 2 ? O::Portrait : O::Landscape); break;
                    default: hr = sim::InvalidateDisplayContents(); break;
                }
                if (FAILED(hr) && SUCCEEDED(failure)) failure = hr;
                raised.fetch_add(1);
            }
        });
        while (raised.load() < round % 4) std::this_thread::yield();  // the close lands at varying points
        EXPECT_EQ(resources_.As<IClosable>()->Close(), S_OK) << "round " << round;
        // Lets three more raises finish after the close, so that events also meet the closed
        // object. The first of them may already have been under way.
        for (const int after = raised.load() + 3; raised.load() < after;) std::this_thread::yield();
        stop.store(true);
        raiser.join();
        EXPECT_EQ(failure, S_OK) << "round " << round << ": a closed object's handlers fail no raise";
        EXPECT_EQ(Public()->Lock(), RO_E_CLOSED) << "round " << round;
    }
}

TEST_F(DeviceResourcesTest, DrawingUnderTheLockNeverOverlapsTheHandlers) {
    // Its Direct2D factory is single-threaded: the host's frames and the UI thread's
    // rebuilds must take turns through DeviceLock.
    std::atomic<int> overlaps{0};
    // The simulated Direct2D reports misuse through this observer. The text has to match its
    // wording exactly, or overlaps go uncounted. The counter is atomic because either thread may
    // cause the report.
    sim::SetFailureObserver([&](const FailureInfo& f) {
        if (f.message &&
            std::string_view(f.message) == "single-threaded Direct2D factory used from two threads at once")
            ++overlaps;
    });
    AttachNew();
    std::atomic<bool> stop{false};
    std::thread raiser([&] {
        // Values alternate between 144 and 96, so each raise is a real change and makes the
        // handler rebuild.
        for (int i = 0; !stop.load(); ++i) sim::SetLogicalDpi(i % 2 ? 96.0f : 144.0f);
    });
    const D2D1_COLOR_F blue{0, 0, 1, 1};
    for (int frame = 0; frame < 60; ++frame) {
        // An ASSERT would return from the test here and destroy a thread that is still joinable,
        // which terminates the process. Breaking out reaches the stop and the join below.
        if (Public()->Lock() != S_OK) {
            ADD_FAILURE() << "frame " << frame << ": no lock";
            break;
        }
        // Fetched again under the lock for each frame, where no handler can be replacing it at the
        // same time.
        auto context = Context();
        context->BeginDraw();
        context->Clear(&blue);
        EXPECT_EQ(context->EndDraw(nullptr, nullptr), S_OK) << "frame " << frame;
        EXPECT_EQ(resources_->Present(), S_OK) << "frame " << frame;
        EXPECT_EQ(Public()->Unlock(), S_OK) << "frame " << frame;
    }
    stop.store(true);
    raiser.join();
    // The observer refers to the local counter, so it is removed before the test ends, and after
    // the join, when the raiser can no longer cause reports.
    sim::SetFailureObserver({});
    EXPECT_EQ(overlaps.load(), 0);
}

TEST_F(DeviceResourcesTest, CloseWhileHoldingTheLockLetsAWaitingHandlerThrough) {
    AttachNew();
    ASSERT_EQ(Public()->Lock(), S_OK);
    HRESULT raised = E_FAIL;
    std::thread raiser([&] { raised = sim::SetLogicalDpi(144); });
    // If the handler is slower than this pause it meets the closed object instead of waiting for
    // the lock, and the checks below hold just the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the handler waits for the lock meanwhile
    ASSERT_EQ(resources_.As<IClosable>()->Close(), S_OK);
    raiser.join();  // would never return if Close kept the lock: Unlock now refuses
    EXPECT_EQ(raised, S_OK);
    EXPECT_EQ(Public()->Unlock(), RO_E_CLOSED);
    EXPECT_EQ(Count(u"OnSizeDependentResourcesCreated"), 0) << "the handler found the object closed";
}

// Attaching looks up the display of the current view and so needs the UI thread. Closing and
// releasing are run here from the test's thread and must still remove the handlers.
TEST_F(DeviceResourcesTest, DisplayLookupsStayOnTheUiThread) {
    auto panel = sim::CreateSwapChainPanel(480, 800);
    // Called directly and not through Attach, so that it runs on this thread. The lookup fails
    // before the first layer is built.
    EXPECT_EQ(Public()->SetSwapChainPanel(panel.Get()), E_NOTFOUND) << "no current view on this thread";
    EXPECT_EQ(Log(), u"") << "nothing was built";
    EXPECT_FALSE(Device());

    const char* const events[] = {"OrientationChanged", "DpiChanged", "DisplayContentsInvalidated"};
    // The counts before the attach serve as a base, so handlers of other objects do not matter to
    // the checks.
    int before[std::size(events)];
    for (size_t i = 0; i < std::size(events); ++i) before[i] = sim::DisplayHandlerCount(events[i]);
    AttachNew();
    for (size_t i = 0; i < std::size(events); ++i)
        EXPECT_EQ(sim::DisplayHandlerCount(events[i]), before[i] + 1) << events[i];
    ASSERT_EQ(resources_.As<IClosable>()->Close(), S_OK) << "on this thread, which has no view";
    for (size_t i = 0; i < std::size(events); ++i)
        EXPECT_EQ(sim::DisplayHandlerCount(events[i]), before[i]) << events[i] << ": unsubscribed by Close";

    resources_ = Make();
    AttachNew();
    EXPECT_EQ(Public()->SetSwapChainPanel(nullptr), S_OK) << "a release needs no view";
    EXPECT_EQ(Log(), u"OnReleased");
    for (size_t i = 0; i < std::size(events); ++i)
        EXPECT_EQ(sim::DisplayHandlerCount(events[i]), before[i]) << events[i] << ": unsubscribed by the release";
}

TEST_F(DeviceResourcesTest, NothingIsLeftAliveAfterRelease) {
    {
        // A first attach and release brings objects into being that are made once and then kept,
        // so they belong to the baseline and do not look like leaks.
        auto warm = sim::CreateSwapChainPanel(10, 10);
        Attach(warm.Get());
        Attach(nullptr);
    }
    resources_ = nullptr;
    sim::WaitForUiIdle();
    const int baseline = sim::LiveObjectCount();
    {
        resources_ = Make();
        auto panel = AttachNew();
        // A frame and a DPI change are included so that objects made by Present and by a rebuild
        // are counted too.
        resources_->Present();
        sim::SetLogicalDpi(144);
        Attach(nullptr);
        resources_ = nullptr;
    }
    // Work queued on the UI thread may still hold references, so the count is taken only after it
    // has run.
    sim::WaitForUiIdle();
    EXPECT_EQ(sim::LiveObjectCount(), baseline);
}

TEST_F(DeviceResourcesTest, ReleasedWithoutCloseIsClosedAndLeavesNoSubscription) {
    // The subclass adds IClosable one level up; its final release still closes it, so the
    // long-lived display and panel objects keep no handler of a dead object.
    const int before = sim::DisplayHandlerCount("DpiChanged");
    auto panel = AttachNew();
    EXPECT_EQ(sim::DisplayHandlerCount("DpiChanged"), before + 1);
    resources_ = nullptr;
    sim::WaitForUiIdle();
    EXPECT_EQ(sim::DisplayHandlerCount("DpiChanged"), before) << "the close body unsubscribed";
    // With the instance gone, this raise would call into freed memory if its handler were still
    // registered.
    EXPECT_EQ(sim::SetLogicalDpi(144), S_OK);
    // Anything from the library that the panel or queued UI work still refers to would keep
    // DllCanUnloadNow from answering S_OK, so both are let go first.
    panel = nullptr;
    sim::WaitForUiIdle();
    EXPECT_EQ(test::CanUnloadNow(Velnar::Testing::kTestVideoLibrary), S_OK);
}

}  // namespace
