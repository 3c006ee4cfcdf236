// The graphics stand-in below Direct2D: devices and adapters, factories, swap chains,
// the panel and the display, and the imaging component.
#include "VideoTestSupport.h"

#include <platform/Xaml.h>
#include <runtime/Events.h>

#include <thread>

namespace {

using namespace plat;
using namespace video_test;

// Drives the simulated graphics layer through the platform's own interfaces and checks result
// codes, pixels, events and object counts. The sim functions steer it from the side: they inject
// faults, lose devices, change the adapter, resize the panel and read back what is shown. That
// state is shared by the whole process, so the fixture resets it before a test and clears the
// faults again afterwards. Where pixels matter, a test builds a device, a swap chain and a
// Direct2D target over the back buffer, draws, and reads the surface or panel. Calls bound to the
// UI thread go through RunOnUiThread, which leaves their result in a local variable.
constexpr D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_9_1};

class Graphics : public ::testing::Test {
protected:
    void SetUp() override {
        // Faults are cleared here as well as in TearDown, so one left behind by code outside this
        // fixture can't reach the test.
        sim::ClearFaults();
        sim::ResetGraphics();
    }
    void TearDown() override { sim::ClearFaults(); }
};

TEST_F(Graphics, DeviceCreationByDriverTypeAndFaults) {
    struct Case {
        const char* what;
        D3D_DRIVER_TYPE type;
        // Empty means that no fault is set for the row.
        std::string_view fault;
        HRESULT expected;
        // Looked at only when creation succeeds; for failing rows the loop goes on to the next
        // case before reading it.
        bool software;
    };
    const Case cases[] = {
        {"hardware", D3D_DRIVER_TYPE_HARDWARE, {}, S_OK, false},
        {"warp", D3D_DRIVER_TYPE_WARP, {}, S_OK, true},
        {"hardware failing", D3D_DRIVER_TYPE_HARDWARE, sim::kFaultHardwareDevice, DXGI_ERROR_UNSUPPORTED, false},
        {"warp failing", D3D_DRIVER_TYPE_WARP, sim::kFaultWarpDevice, E_OUTOFMEMORY, true},
        {"warp unaffected by a hardware fault", D3D_DRIVER_TYPE_WARP, sim::kFaultHardwareDevice, S_OK, true},
        {"reference is not offered", D3D_DRIVER_TYPE_REFERENCE, {}, DXGI_ERROR_UNSUPPORTED, false},
    };
    for (const Case& c : cases) {
        // Without this the fault of one row would still be set in the next, and the rows that
        // expect S_OK could fail.
        sim::ClearFaults();
        if (!c.fault.empty())
            sim::SetFault(c.fault, c.fault == sim::kFaultWarpDevice ? E_OUTOFMEMORY : DXGI_ERROR_UNSUPPORTED, -1);
        ComPtr<ID3D11Device> device;
        ComPtr<ID3D11DeviceContext> context;
        D3D_FEATURE_LEVEL level{};
        HRESULT hr = D3D11CreateDevice(nullptr, c.type, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels, 3,
                                       D3D11_SDK_VERSION, device.Put(), &level, context.Put());
        ASSERT_EQ(hr, c.expected) << c.what;
        // A failed creation must leave both outputs empty, and then there is no device to question
        // further.
        if (FAILED(hr)) {
            EXPECT_FALSE(device) << c.what;
            EXPECT_FALSE(context) << c.what;
            continue;
        }
        // The list starts with 11_1, so that is the level expected when all three are offered.
        EXPECT_EQ(level, D3D_FEATURE_LEVEL_11_1) << c.what;
        uint32_t flags = 0;
        device->GetCreationFlags(&flags);
        EXPECT_EQ(flags, D3D11_CREATE_DEVICE_BGRA_SUPPORT) << c.what;
        EXPECT_EQ(IsSoftware(device.Get()), c.software) << c.what;
        ComPtr<ID3D11Device> owner;
        // The immediate context must lead back to the very device it was created with.
        context->GetDevice(owner.Put());
        EXPECT_TRUE(SameObject(owner.Get(), device.Get())) << c.what;
    }
}

TEST_F(Graphics, DeviceCreationRefusesBadArguments) {
    struct Case {
        const char* what;
        const D3D_FEATURE_LEVEL* levels;
        uint32_t count;
        uint32_t sdk;
        void* software;
    };
    // A cast value that matches none of the levels named in this file, so the list has an entry
    // but nothing usable.
    const D3D_FEATURE_LEVEL unknown[] = {D3D_FEATURE_LEVEL(0x1234)};
    // Just its address is used, as a non-null module handle. Direct3D takes a software module only
    // with the software driver type, and these calls ask for hardware.
    int module = 0;
    const Case cases[] = {
        {"levels counted but missing", nullptr, 2, D3D11_SDK_VERSION, nullptr},
        {"no known level", unknown, 1, D3D11_SDK_VERSION, nullptr},
        {"another SDK", kLevels, 3, D3D11_SDK_VERSION + 1, nullptr},
        {"a software module", kLevels, 3, D3D11_SDK_VERSION, &module},
    };
    // A row breaks one argument and leaves the others valid, so the refusal can be traced to that
    // argument.
    for (const Case& c : cases) {
        ComPtr<ID3D11Device> device;
        EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, c.software, 0, c.levels, c.count, c.sdk,
                                    device.Put(), nullptr, nullptr),
                  E_INVALIDARG)
            << c.what;
        EXPECT_FALSE(device) << c.what;
    }
    D3D_FEATURE_LEVEL level{};
    // With null for both the device and the context nothing is created, and S_FALSE says so while
    // the level is still filled in. A null list with count 0 means the default levels, which start
    // at 11_0; 11_1 has to be listed to be granted.
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, nullptr,
                                &level, nullptr),
              S_FALSE)
        << "asking only for the level";
    EXPECT_EQ(level, D3D_FEATURE_LEVEL_11_0);
}

TEST_F(Graphics, FactoryKeepsTheAdaptersItWasMadeWith) {
    ComPtr<ID3D11Device> device = NewDevice();
    ComPtr<IDXGIFactory2> before;
    ASSERT_EQ(CreateDXGIFactory1(IDXGIFactory2::iid, before.PutVoid()), S_OK);
    // Kept as a value, so it can be compared after the default adapter has changed.
    const LUID first = DefaultLuid(before.Get());
    EXPECT_EQ(first.LowPart, sim::DefaultAdapterLuid().LowPart);

    // The device and the first factory exist before this change and the second factory is made
    // after it; the rest of the test compares the two sides.
    sim::ChangeDefaultAdapter();
    ComPtr<IDXGIFactory2> after;
    ASSERT_EQ(CreateDXGIFactory1(IDXGIFactory2::iid, after.PutVoid()), S_OK);
    EXPECT_EQ(DefaultLuid(before.Get()).LowPart, first.LowPart) << "an old factory keeps its list";
    EXPECT_NE(DefaultLuid(after.Get()).LowPart, first.LowPart);
    // Starts as true because false is expected first. The second query then expects true, so both
    // answers must really be written by IsCurrent.
    bool current = true;
    before->IsCurrent(&current);
    EXPECT_FALSE(current);
    after->IsCurrent(&current);
    EXPECT_TRUE(current);

    // A device's own factory (its adapter's parent) is as old as the device.
    ComPtr<IDXGIAdapter> adapter;
    // This is the way from a device to its factory: the DXGI device gives the adapter, and the
    // adapter's parent is the factory.
    device.As<IDXGIDevice3>()->GetAdapter(adapter.Put());
    ComPtr<IDXGIFactory2> parent;
    ASSERT_EQ(adapter->GetParent(IDXGIFactory2::iid, parent.PutVoid()), S_OK);
    EXPECT_EQ(DefaultLuid(parent.Get()).LowPart, first.LowPart);
    ComPtr<IDXGIAdapter1> past;
    // Adapters are numbered from 0, so index 2 being past the end means that the list holds at
    // most two.
    EXPECT_EQ(parent->EnumAdapters1(2, past.Put()), DXGI_ERROR_NOT_FOUND);
}

TEST_F(Graphics, ResizeBuffersRefusedWhileTheBackBufferIsHeld) {
    ComPtr<ID3D11Device> device = NewDevice();
    ComPtr<IDXGISwapChain1> chain = NewSwapChain(device.Get(), 64, 32);
    ComPtr<ID3D11Texture2D> buffer;
    ASSERT_EQ(chain->GetBuffer(0, ID3D11Texture2D::iid, buffer.PutVoid()), S_OK);
    ComPtr<ID3D11RenderTargetView> view;
    ASSERT_EQ(device->CreateRenderTargetView(buffer.Get(), nullptr, view.Put()), S_OK);
    Direct2D d2d(device.Get());
    // TargetOver also leaves the bitmap set as the context's target, so the buffer is held in two
    // ways through Direct2D, released separately below.
    ComPtr<ID2D1Bitmap1> target = d2d.TargetOver(buffer.Get());
    // Drops the test's own reference, so that the refusals below come from the holders in the
    // table.
    buffer = nullptr;

    struct Holder {
        const char* what;
        std::function<void()> release;
    };
    // The order matters: with the view and the bitmap pointer gone, the context still keeps its
    // target, and that alone must block the resize.
    const Holder holders[] = {
        {"render-target view", [&] { view = nullptr; }},
        {"Direct2D bitmap set as target", [&] { target = nullptr; }},
        {"the context's target", [&] { d2d.context->SetTarget(nullptr); }},
    };
    for (const Holder& h : holders) {
        // Tried before the release, so the holder named in the message is still in place.
        EXPECT_EQ(chain->ResizeBuffers(2, 80, 40, DXGI_FORMAT_B8G8R8A8_UNORM, 0), DXGI_ERROR_INVALID_CALL)
            << "while held by the " << h.what;
        h.release();
    }
    // Read after the refused attempts, so the check below proves that the successful resize adds
    // exactly one.
    const int resizes = sim::Counters().resizes;
    ASSERT_EQ(chain->ResizeBuffers(2, 80, 40, DXGI_FORMAT_B8G8R8A8_UNORM, 0), S_OK);
    EXPECT_EQ(sim::Counters().resizes, resizes + 1);
    DXGI_SWAP_CHAIN_DESC1 desc{};
    chain->GetDesc1(&desc);
    EXPECT_EQ(desc.Width, 80u);
    EXPECT_EQ(desc.Height, 40u);
    // Nothing holds the buffers any more, so this refusal comes from the zero width and not from a
    // reference.
    EXPECT_EQ(chain->ResizeBuffers(2, 0, 40, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
}

TEST_F(Graphics, ViewsOfAnotherDevicesResourceAreRefused) {
    // The two devices are separate resource domains: the buffer belongs to one, and the other is
    // asked to use it.
    ComPtr<ID3D11Device> one = NewDevice(), other = NewDevice();
    ComPtr<IDXGISwapChain1> chain = NewSwapChain(one.Get(), 16, 16);
    ComPtr<ID3D11Texture2D> buffer;
    chain->GetBuffer(0, ID3D11Texture2D::iid, buffer.PutVoid());
    ComPtr<ID3D11RenderTargetView> view;
    EXPECT_EQ(other->CreateRenderTargetView(buffer.Get(), nullptr, view.Put()), E_INVALIDARG);
    Direct2D d2d(other.Get());
    ComPtr<ID2D1Bitmap1> bitmap;
    ComPtr<IDXGISurface> surface = buffer.As<IDXGISurface>();
    // The same mistake has a different code here: Direct3D answers a plain E_INVALIDARG, Direct2D
    // names the wrong domain.
    EXPECT_EQ(d2d.context->CreateBitmapFromDxgiSurface(surface.Get(), nullptr, bitmap.Put()),
              D2DERR_WRONG_RESOURCE_DOMAIN);
}

TEST_F(Graphics, DeviceLossReachesPresentResizeAndDrawing) {
    struct Case {
        const char* what;
        std::function<void()> lose;
        HRESULT reason;  // what GetDeviceRemovedReason answers
        HRESULT calls;   // what Present and ResizeBuffers answer
    };
    // Present and ResizeBuffers know two answers, reset and removed; a finer reason has to be
    // asked of the device. For a device marked hung, Present gives DEVICE_REMOVED while
    // GetDeviceRemovedReason gives DEVICE_HUNG. The last two rows set a fault on Present, so there
    // the loss happens in the call itself.
    const Case cases[] = {
        {"marked removed", [] { sim::RemoveDevices(DXGI_ERROR_DEVICE_REMOVED); }, DXGI_ERROR_DEVICE_REMOVED,
         DXGI_ERROR_DEVICE_REMOVED},
        {"marked hung", [] { sim::RemoveDevices(DXGI_ERROR_DEVICE_HUNG); }, DXGI_ERROR_DEVICE_HUNG,
         DXGI_ERROR_DEVICE_REMOVED},
        {"marked reset", [] { sim::RemoveDevices(DXGI_ERROR_DEVICE_RESET); }, DXGI_ERROR_DEVICE_RESET,
         DXGI_ERROR_DEVICE_RESET},
        {"a driver's internal error", [] { sim::RemoveDevices(DXGI_ERROR_DRIVER_INTERNAL_ERROR); },
         DXGI_ERROR_DRIVER_INTERNAL_ERROR, DXGI_ERROR_DEVICE_REMOVED},
        {"reset reported by Present", [] { sim::SetFault(sim::kFaultPresent, DXGI_ERROR_DEVICE_RESET); },
         DXGI_ERROR_DEVICE_RESET, DXGI_ERROR_DEVICE_RESET},
        {"hung at Present", [] { sim::SetFault(sim::kFaultPresent, DXGI_ERROR_DEVICE_HUNG); }, DXGI_ERROR_DEVICE_HUNG,
         DXGI_ERROR_DEVICE_REMOVED},
    };
    for (const Case& c : cases) {
        // A lost device stays lost, so every row needs a new device and swap chain.
        ComPtr<ID3D11Device> device = NewDevice();
        ComPtr<IDXGISwapChain1> chain = NewSwapChain(device.Get(), 8, 8);
        ASSERT_EQ(device->GetDeviceRemovedReason(), S_OK) << c.what;
        c.lose();
        // Must come before the reason is read: in the rows with a Present fault this call is what
        // loses the device.
        EXPECT_EQ(chain->Present(1, 0), c.calls) << c.what;
        EXPECT_EQ(device->GetDeviceRemovedReason(), c.reason) << c.what << ": the device stays lost";
        EXPECT_EQ(chain->Present(1, 0), c.calls) << c.what;
        // The back buffer is not fetched until further down, so a held buffer can't be the cause
        // of this failure.
        EXPECT_EQ(chain->ResizeBuffers(2, 4, 4, DXGI_FORMAT_UNKNOWN, 0), c.calls) << c.what;
        ComPtr<IDXGISwapChain1> another;
        {
            ComPtr<IDXGIAdapter> adapter;
            device.As<IDXGIDevice3>()->GetAdapter(adapter.Put());
            ComPtr<IDXGIFactory2> factory;
            adapter->GetParent(IDXGIFactory2::iid, factory.PutVoid());
            DXGI_SWAP_CHAIN_DESC1 desc{};
            // The existing chain's description is reused, so the lost device is the one thing left
            // to refuse.
            chain->GetDesc1(&desc);
            EXPECT_EQ(factory->CreateSwapChainForComposition(device.Get(), &desc, nullptr, another.Put()), c.calls)
                << c.what << ": no new swap chain over a lost device";
        }
        Direct2D d2d(device.Get());
        ComPtr<ID3D11Texture2D> buffer;
        chain->GetBuffer(0, ID3D11Texture2D::iid, buffer.PutVoid());
        // Building the Direct2D objects and the target over a lost device is still expected to
        // work; the loss shows up at EndDraw.
        ComPtr<ID2D1Bitmap1> target = d2d.TargetOver(buffer.Get());
        d2d.context->BeginDraw();
        d2d.context->Clear(nullptr);
        EXPECT_EQ(d2d.context->EndDraw(nullptr, nullptr), D2DERR_RECREATE_TARGET) << c.what;
        // Ends a Present fault before the next row builds its own device and expects it to be
        // healthy.
        sim::ClearFaults();
    }
    // The loss belongs to the devices that existed at the time, not to the simulation as a whole.
    EXPECT_EQ(NewDevice()->GetDeviceRemovedReason(), S_OK) << "a device made afterwards works";
}

TEST_F(Graphics, PanelShowsOnlyWhatWasPresentedAndBindsOnTheUiThread) {
    ComPtr<ISwapChainPanel> panel = sim::CreateSwapChainPanel(8, 4);
    ComPtr<ID3D11Device> device = NewDevice();
    ComPtr<IDXGISwapChain1> chain = NewSwapChain(device.Get(), 8, 4);
    auto native = panel.As<ISwapChainPanelNative>();
    // The call is made on the test's thread and must be refused; the same call succeeds below on
    // the UI thread.
    EXPECT_EQ(native->SetSwapChain(chain.Get()), RPC_E_WRONG_THREAD);
    HRESULT hr = E_FAIL;
    sim::RunOnUiThread([&] { hr = native->SetSwapChain(chain.Get()); });
    ASSERT_EQ(hr, S_OK);
    EXPECT_TRUE(SameObject(sim::BoundSwapChain(panel.Get()).Get(), chain.Get()));

    sim::Image image;
    EXPECT_EQ(sim::ReadPanel(panel.Get(), &image), S_FALSE) << "nothing presented yet";
    Direct2D d2d(device.Get());
    ComPtr<ID3D11Texture2D> buffer;
    chain->GetBuffer(0, ID3D11Texture2D::iid, buffer.PutVoid());
    ComPtr<ID2D1Bitmap1> target = d2d.TargetOver(buffer.Get());
    // Blue is drawn and presented, then green is drawn and left in the back buffer, so the colour
    // read from the panel tells which of the two it shows.
    d2d.Fill({0, 0, 1, 1});
    ASSERT_EQ(chain->Present(1, 0), S_OK);
    d2d.Fill({0, 1, 0, 1});  // drawn, not presented
    ASSERT_EQ(sim::ReadPanel(panel.Get(), &image), S_OK);
    EXPECT_EQ(image.width, 8u);
    // Alpha FF and blue FF; the green that was not presented would read 0xFF00FF00.
    EXPECT_EQ(image.Pixel(3, 2), 0xFF0000FFu) << "the presented frame, not the back buffer";

    // A null swap chain unbinds the panel. It then reads as empty again, although the chain had
    // presented a frame.
    sim::RunOnUiThread([&] { hr = native->SetSwapChain(nullptr); });
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(sim::ReadPanel(panel.Get(), &image), S_FALSE);
}

TEST_F(Graphics, PanelRaisesSizeAndScaleOnTheUiThread) {
    ComPtr<ISwapChainPanel> panel = sim::CreateSwapChainPanel(100, 50, 1.5f, 1.5f);
    const auto testThread = std::this_thread::get_id();
    Size previous{}, next{};
    bool onUiThread = false;
    // Runs on the thread that raises the event and writes to the test's locals. They are read
    // straight after SetPanelSize returns, so the event has to be raised before that.
    auto sizeHandler = rt::MakeDelegate<SizeChangedEventHandler>([&](IInspectable*, ISizeChangedEventArgs* args) {
        args->get_PreviousSize(&previous);
        args->get_NewSize(&next);
        onUiThread = std::this_thread::get_id() != testThread;
    });
    EventRegistrationToken token{};
    ASSERT_EQ(panel.As<IFrameworkElement>()->add_SizeChanged(sizeHandler.Get(), &token), S_OK);
    ASSERT_EQ(sim::SetPanelSize(panel.Get(), 533.33, 400), S_OK);
    EXPECT_TRUE(onUiThread);
    EXPECT_EQ(previous.Width, 100.0f);
    // The event's Size holds floats while ActualWidth is a double. 533.33 is therefore compared as
    // a float here and as a double below; the two are not the same number.
    EXPECT_EQ(next.Width, 533.33f);
    double width = 0;
    panel.As<IFrameworkElement>()->get_ActualWidth(&width);
    EXPECT_EQ(width, 533.33);

    auto failing = rt::MakeDelegate<SwapChainPanelCompositionScaleChangedHandler>(
        [](ISwapChainPanel*, IInspectable*) -> HRESULT { return E_OUTOFMEMORY; });
    panel->add_CompositionScaleChanged(failing.Get(), &token);
    // The handler returns its error through the event, and the sim call must pass that code on
    // instead of hiding it.
    EXPECT_EQ(sim::SetCompositionScale(panel.Get(), 2.0f, 1.0f), E_OUTOFMEMORY)
        << "a handler's failure reaches the simulation";
    float scaleX = 0;
    panel->get_CompositionScaleX(&scaleX);
    // The new scale is kept even though the handler failed.
    EXPECT_EQ(scaleX, 2.0f);

    ComPtr<ICoreDispatcher> dispatcher;
    ASSERT_EQ(panel.As<IDependencyObject>()->get_Dispatcher(dispatcher.Put()), S_OK);
    EXPECT_TRUE(dispatcher);
}

TEST_F(Graphics, DisplayInformationIsOneObjectReachedByName) {
    ComPtr<IDisplayInformationStatics> statics = DisplayStatics();
    ASSERT_TRUE(statics);
    ComPtr<IDisplayInformation> a, b;
    sim::RunOnUiThread([&] {
        ASSERT_EQ(statics->GetForCurrentView(a.Put()), S_OK);
        ASSERT_EQ(statics->GetForCurrentView(b.Put()), S_OK);
    });
    // Compares the pointers: two requests for the current view must give the same object, not two
    // equal ones.
    EXPECT_EQ(a, b);
    ComPtr<IInspectable> instance;
    // The statics object also serves as the activation factory, but the class can't be activated
    // directly; GetForCurrentView is the way to an instance.
    EXPECT_EQ(statics.As<IActivationFactory>()->ActivateInstance(instance.Put()), E_NOTIMPL);

    int orientationEvents = 0, invalidations = 0;
    auto onOrientation = rt::MakeDelegate<DisplayInformationEventHandler>(
        [&](IDisplayInformation*, IInspectable*) { ++orientationEvents; });
    // Adds 1 only when the sender is the object obtained above, so an event with another sender
    // would leave the count at 0.
    auto onInvalidated = rt::MakeDelegate<DisplayInformationEventHandler>(
        [&](IDisplayInformation* sender, IInspectable*) { invalidations += sender == a.Get(); });
    EventRegistrationToken t1{}, t2{};
    a->add_OrientationChanged(onOrientation.Get(), &t1);
    statics->add_DisplayContentsInvalidated(onInvalidated.Get(), &t2);
    sim::SetCurrentOrientation(DisplayOrientations::Landscape);
    sim::InvalidateDisplayContents();
    DisplayOrientations current{};
    a->get_CurrentOrientation(&current);
    EXPECT_EQ(current, DisplayOrientations::Landscape);
    EXPECT_EQ(orientationEvents, 1);
    EXPECT_EQ(invalidations, 1) << "the static event's sender is the current view's display";
    a->remove_OrientationChanged(t1);
    statics->remove_DisplayContentsInvalidated(t2);
    // A different value from the one set before, so there is a real change that a handler still
    // attached could be told about.
    sim::SetCurrentOrientation(DisplayOrientations::Portrait);
    sim::InvalidateDisplayContents();
    // Both counts stay at 1, which shows that the tokens removed the right handlers.
    EXPECT_EQ(orientationEvents, 1);
    EXPECT_EQ(invalidations, 1);
}

TEST_F(Graphics, DisplayInformationOfTheCurrentViewOnlyOnTheUiThread) {
    ComPtr<IDisplayInformationStatics> statics = DisplayStatics();
    ComPtr<IDisplayInformation> here, worker, ui;
    EXPECT_EQ(statics->GetForCurrentView(here.Put()), E_NOTFOUND) << "the test's thread has no view";
    EXPECT_FALSE(here);
    // Starts as S_OK because an error is expected; a result that was not written would fail the
    // check. The UI thread's result below starts as E_FAIL for the same reason.
    HRESULT onWorker = S_OK;
    std::thread([&] { onWorker = statics->GetForCurrentView(worker.Put()); }).join();
    EXPECT_EQ(onWorker, E_NOTFOUND);
    EXPECT_FALSE(worker);
    HRESULT onUi = E_FAIL;
    sim::RunOnUiThread([&] { onUi = statics->GetForCurrentView(ui.Put()); });
    ASSERT_EQ(onUi, S_OK);
    ASSERT_TRUE(ui);
    float dpi = 0;
    EXPECT_EQ(ui->get_LogicalDpi(&dpi), S_OK) << "the object itself answers on any thread";
    EXPECT_EQ(dpi, 96.0f);
    // This thread has no view either, yet the answer is E_POINTER: the null output is checked
    // before the view is looked up.
    EXPECT_EQ(statics->GetForCurrentView(nullptr), E_POINTER);
}

TEST_F(Graphics, ImagingFactoryCreationChecksBothCodes) {
    struct Case {
        const char* what;
        GUID clsid;
        bool outer;
        const GUID* iid;
        std::string_view fault;
        // What CoCreateInstanceFromApp itself returns.
        HRESULT call;
        // What it writes into the entry of the requested interface.
        HRESULT entry;
    };
    // The last row shows why both codes are needed. The call returns CO_S_NOTALLINTERFACES, which
    // counts as success, while the entry holds E_OUTOFMEMORY and a null pointer. A caller that
    // tests the return value alone would go on to use that null pointer.
    const Case cases[] = {
        {"the factory", CLSID_WICImagingFactory2, false, &IWICImagingFactory2::iid, {}, S_OK, S_OK},
        {"another class", CLSID_D2D1Scale, false, &IWICImagingFactory2::iid, {}, REGDB_E_CLASSNOTREG, E_NOINTERFACE},
        {"an outer object",
         CLSID_WICImagingFactory2,
         true,
         &IWICImagingFactory2::iid,
         {},
         CLASS_E_NOAGGREGATION,
         E_NOINTERFACE},
        {"an interface it lacks",
         CLSID_WICImagingFactory2,
         false,
         &ID2D1Factory::iid,
         {},
         E_NOINTERFACE,
         E_NOINTERFACE},
        {"the call failing", CLSID_WICImagingFactory2, false, &IWICImagingFactory2::iid,
         sim::kFaultCreateImagingFactory, E_OUTOFMEMORY, E_NOINTERFACE},
        {"the interface failing", CLSID_WICImagingFactory2, false, &IWICImagingFactory2::iid,
         sim::kFaultImagingInterface, CO_S_NOTALLINTERFACES, E_OUTOFMEMORY},
    };
    for (const Case& c : cases) {
        sim::ClearFaults();
        if (!c.fault.empty()) sim::SetFault(c.fault, E_OUTOFMEMORY);
        // The display statics merely serve as some live object to pass as the outer one.
        ComPtr<IInspectable> outer = c.outer ? ComPtr<IInspectable>(DisplayStatics().Get()) : nullptr;
        // The entry starts as S_OK, so in the failing rows the call has to write the error itself.
        MULTI_QI request{c.iid, nullptr, S_OK};
        EXPECT_EQ(CoCreateInstanceFromApp(c.clsid, outer.Get(), CLSCTX_INPROC_SERVER, nullptr, 1, &request), c.call)
            << c.what;
        EXPECT_EQ(request.hr, c.entry) << c.what;
        EXPECT_EQ(request.pItf != nullptr, SUCCEEDED(c.entry)) << c.what;
        // The entry holds a raw pointer that owns a reference, so it has to be released by hand.
        if (request.pItf) request.pItf->Release();
    }
}

TEST_F(Graphics, ImagingBitmapCopiesAndLocksOneWriterAtATime) {
    ComPtr<IWICImagingFactory2> factory = NewImagingFactory();
    std::vector<uint8_t> pixels(4 * 3 * 2);
    // A byte holds its own offset, so a value read back tells where it came from.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i);
    ComPtr<IWICBitmap> bitmap;
    // A row of 4 pixels at 4 bytes needs 16, so a stride of 15 is too small even though 100 bytes
    // would cover the rows.
    EXPECT_EQ(factory->CreateBitmapFromMemory(4, 3, GUID_WICPixelFormat32bppBGR, 15, 100, pixels.data(), bitmap.Put()),
              E_INVALIDARG)
        << "stride below a row";
    // Three rows of 16 bytes need 48, so 47 is one byte short.
    EXPECT_EQ(factory->CreateBitmapFromMemory(4, 3, GUID_WICPixelFormat32bppBGR, 16, 47, pixels.data(), bitmap.Put()),
              E_INVALIDARG)
        << "buffer shorter than the rows";
    // The first 24 bytes keep their offsets as values; the added ones are zero.
    pixels.resize(16 * 3);
    ASSERT_EQ(factory->CreateBitmapFromMemory(4, 3, GUID_WICPixelFormat32bppBGR, 16, 48, pixels.data(), bitmap.Put()),
              S_OK);
    pixels[0] = 0xEE;  // the bitmap has its own copy

    struct Case {
        const char* what;
        WICRect rect;
        uint32_t flags;
        HRESULT expected;
    };
    // The first rectangle starts at x 2 and is 3 wide, so it ends at 5 in a bitmap 4 wide.
    const Case outside[] = {
        {"beyond the right edge", {2, 0, 3, 1}, WICBitmapLockWrite, E_INVALIDARG},
        {"negative origin", {-1, 0, 1, 1}, WICBitmapLockRead, E_INVALIDARG},
        {"no access asked", {0, 0, 1, 1}, 0, E_INVALIDARG},
    };
    for (const Case& c : outside) {
        ComPtr<IWICBitmapLock> lock;
        EXPECT_EQ(bitmap->Lock(&c.rect, c.flags, lock.Put()), c.expected) << c.what;
    }

    // Starts at pixel (1, 1), which is byte 1 * 16 + 1 * 4 = 20 of the bitmap, and covers two
    // pixels in each of two rows.
    WICRect part{1, 1, 2, 2};
    ComPtr<IWICBitmapLock> writer;
    ASSERT_EQ(bitmap->Lock(&part, WICBitmapLockWrite, writer.Put()), S_OK);
    uint32_t size = 0;
    uint8_t* data = nullptr;
    ASSERT_EQ(writer->GetDataPointer(&size, &data), S_OK);
    // The last row counts only to the rectangle's edge, so the size is 24 and not two full
    // strides, 32.
    EXPECT_EQ(size, 16u + 8u) << "one full stride, then the last row's two pixels";
    EXPECT_EQ(data[0], 16 + 4) << "the rectangle's first pixel";
    data[0] = 0x55;
    ComPtr<IWICBitmapLock> second;
    EXPECT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, second.Put()), WINCODEC_ERR_ALREADYLOCKED);
    // The lock has no unlock call; it ends when its last reference is released.
    writer = nullptr;
    ComPtr<IWICBitmapLock> reader1, reader2;
    EXPECT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, reader1.Put()), S_OK);
    EXPECT_EQ(bitmap->Lock(nullptr, WICBitmapLockRead, reader2.Put()), S_OK) << "readers share";
    // A writer needs the bitmap to itself, so the two readers keep it out just as the writer kept
    // a reader out above.
    EXPECT_EQ(bitmap->Lock(nullptr, WICBitmapLockWrite, second.Put()), WINCODEC_ERR_ALREADYLOCKED);
    reader1 = reader2 = nullptr;

    std::vector<uint8_t> copy(48);
    ASSERT_EQ(bitmap->CopyPixels(nullptr, 16, 48, copy.data()), S_OK);
    EXPECT_EQ(copy[0], 0) << "the source's later change is not seen";
    // Offset 20 is the first pixel of the locked rectangle, where 0x55 was written in place of the
    // original 20.
    EXPECT_EQ(copy[20], 0x55) << "the lock's write is";
    // The same one-byte shortfall as at creation, but CopyPixels reports it with the imaging
    // component's own code.
    EXPECT_EQ(bitmap->CopyPixels(nullptr, 16, 47, copy.data()), WINCODEC_ERR_INSUFFICIENTBUFFER);
}

TEST_F(Graphics, NothingIsLeftAlive) {
    NewImagingFactory();  // the process-wide objects exist from here on
    // The display object belongs to the view, so it has to be created on the UI thread.
    sim::RunOnUiThread([] { DisplayStatics()->GetForCurrentView(ComPtr<IDisplayInformation>().Put()); });
    ComPtr<IDWriteFactory2> warm = NewWriteFactory();
    // Taken after the long-lived objects exist; otherwise their first creation inside the block
    // would look like a leak.
    const int baseline = sim::LiveObjectCount();
    {
        ComPtr<ID3D11Device> device = NewDevice();
        ComPtr<IDXGISwapChain1> chain = NewSwapChain(device.Get(), 16, 16);
        ComPtr<ISwapChainPanel> panel = sim::CreateSwapChainPanel(16, 16);
        // The panel now refers to the swap chain too, so the chain goes away only if the panel
        // gives up its reference when it is destroyed.
        sim::RunOnUiThread([&] { panel.As<ISwapChainPanelNative>()->SetSwapChain(chain.Get()); });
        Direct2D d2d(device.Get());
        ComPtr<ID3D11Texture2D> buffer;
        chain->GetBuffer(0, ID3D11Texture2D::iid, buffer.PutVoid());
        ComPtr<ID2D1Bitmap1> target = d2d.TargetOver(buffer.Get());
        ComPtr<ID3D11RenderTargetView> view;
        device->CreateRenderTargetView(buffer.Get(), nullptr, view.Put());
        ComPtr<ID3D11DeviceContext> context;
        device->GetImmediateContext(context.Put());
        ID3D11RenderTargetView* views[] = {view.Get()};
        context->OMSetRenderTargets(1, views, nullptr);  // bound, then released: no cycle
        d2d.Fill({1, 0, 0, 1});
        chain->Present(1, 0);
    }
    // The UI thread may still have work under way that holds references, so the count waits until
    // it is idle.
    sim::WaitForUiIdle();
    EXPECT_EQ(sim::LiveObjectCount(), baseline);
}

}  // namespace
