/*
 * Builds the Direct3D, Direct2D and DXGI objects that draw into a XAML swap chain panel, in three
 * layers: factories, device objects, and whatever depends on the size of the back buffer.
 * AttachPanel runs the layers in that order and subscribes to display and panel events. After
 * that, a handler stores the changed measure and rebuilds the size layer under DeviceLock. When
 * the device is lost, the device and size layers are made again while the factories stay. A newly
 * made swap chain reaches the panel later, through a call queued on the panel's dispatcher.
 */
#include "DeviceResources.h"

#include <platform/Activation.h>
#include <platform/HString.h>
#include <platform/Xaml.h>
#include <runtime/Events.h>

namespace Velnar::Video {

using namespace plat;

namespace {

// Leaves the section on every path; a hook that already left it is not left twice.
class SectionScope {
public:
    // Enter throws when this thread already holds the section, so scopes on one section cannot be
    // nested. The destructor does not run after such a throw, and the outer hold stays as it was.
    explicit SectionScope(CriticalSection& section) : section_(section) { section_.Enter(); }
    ~SectionScope() {
        // Leave throws for a thread that is not the owner, and an exception leaving a destructor
        // would end the process, so ownership is asked first.
        if (section_.HeldByThisThread()) section_.Leave();
    }
    SectionScope(const SectionScope&) = delete;
    SectionScope& operator=(const SectionScope&) = delete;

private:
    CriticalSection& section_;
};

// After these two codes the device and what was made from it are useless and have to be recreated.
// Callers pass any other failure on as an error.
bool IsDeviceLost(HRESULT hr) { return hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_RESET; }

ComPtr<IDisplayInformationStatics> DisplayStatics() {
    HStringReference name(kDisplayInformationClass);
    ComPtr<IDisplayInformationStatics> statics;
    ThrowIfFailed(RoGetActivationFactory(name.Get(), IDisplayInformationStatics::iid, statics.PutVoid()));
    return statics;
}

ComPtr<IDisplayInformation> CurrentDisplay() {
    ComPtr<IDisplayInformation> display;
    ThrowIfFailed(DisplayStatics()->GetForCurrentView(display.Put()));
    return display;
}

// Pixels from a Single size, truncated toward zero (799.99 gives 799).
uint32_t BufferExtent(float pixels) {
    // The limit is 2^32, the first value a uint32_t cannot hold; converting it or anything larger
    // would be undefined. Written as a negated comparison so that NaN, for which "less than" is
    // false, is refused too.
    if (!(pixels < 4294967296.0f)) Throw(E_INVALIDARG);  // infinite or beyond any buffer
    return static_cast<uint32_t>(pixels);
}

// Adapter 0 is the default one. A DXGI factory lists the adapters as they were when it was
// created, so an old and a new factory can answer differently, and ValidateDevice relies on that.
LUID DefaultAdapterLuidOf(IDXGIFactory2* factory) {
    ComPtr<IDXGIAdapter1> adapter;
    ThrowIfFailed(factory->EnumAdapters1(0, adapter.Put()));
    DXGI_ADAPTER_DESC desc{};
    ThrowIfFailed(adapter->GetDesc(&desc));
    return desc.AdapterLuid;
}

}  // namespace

// held_ and owner_ are the lock itself; mutex_ guards just these two fields and is free again
// while the section is held. A second Enter on the owning thread would wait for itself forever, so
// it throws instead.
void CriticalSection::Enter() {
    std::unique_lock lock(mutex_);
    if (held_ && owner_ == std::this_thread::get_id()) Throw(E_ILLEGAL_METHOD_CALL);
    free_.wait(lock, [&] { return !held_; });
    held_ = true;
    owner_ = std::this_thread::get_id();
}

void CriticalSection::Leave() {
    {
        std::lock_guard lock(mutex_);
        if (!held_ || owner_ != std::this_thread::get_id()) Throw(E_ILLEGAL_METHOD_CALL);
        held_ = false;
    }
    // Notified after mutex_ is released, so the woken thread does not run straight into it. Waking
    // one waiter is enough, as one thread at a time can take the section.
    free_.notify_one();
}

// The answer stays true until the caller itself leaves, because Leave refuses other threads. It
// says nothing about whether somebody else holds the section.
bool CriticalSection::HeldByThisThread() {
    std::lock_guard lock(mutex_);
    return held_ && owner_ == std::this_thread::get_id();
}

DeviceResources::DeviceResources() { ComposeOver<plat::IDependencyObjectFactory>(plat::kDependencyObjectClass); }

DeviceResources::~DeviceResources() { ReleaseAll(); }

void DeviceResources::ReleaseAll() noexcept {
    // The reverse of the members' declaration, as their destructors would run: a Close
    // and the destructor leave the objects in the same order.
    Panel = nullptr;
    ImagingFactory = nullptr;
    DirectWriteFactory = nullptr;
    Direct2DTargetBitmap = nullptr;
    Direct2DContext = nullptr;
    Direct2DDevice = nullptr;
    Direct2DFactory = nullptr;
    DepthStencilView = nullptr;
    RenderTargetView = nullptr;
    SwapChain = nullptr;
    Direct3DContext = nullptr;
    Direct3DDevice = nullptr;
}

// The events go first: UnregisterPanelEvents works through Panel, which ReleaseAll clears. Each
// step has its own Guard, so a failure in one does not keep the next from running.
void DeviceResources::CloseResources() noexcept {
    rt::Guard([&] { UnregisterPanelEvents(); });
    rt::Guard([&] { UnsubscribeDisplayEvents(); });
    // Under DeviceLock: a handler that passed its closed check is still rebuilding on the
    // UI thread. A caller holding the lock gives it up here, as Unlock refuses from now on.
    rt::Guard([&] {
        // Enter would throw for a thread that already holds the lock. On both paths the thread
        // owns the section afterwards, so the single Leave below matches, and a caller's
        // SectionScope then finds nothing left to leave.
        if (!DeviceLock.HeldByThisThread()) DeviceLock.Enter();
        ReleaseAll();
        DeviceLock.Leave();
    });
}

// ---- attaching and releasing ----

void DeviceResources::AttachPanel(ISwapChainPanel* panel) {
    // A null panel means detach. The handlers have to be removed before ReleaseResources sets
    // Panel to null, since UnregisterPanelEvents does nothing without a panel.
    if (!panel) {
        UnregisterPanelEvents();
        ReleaseResources();
        return;
    }
    // Before anything changes: only the UI thread has a view, elsewhere this fails.
    ComPtr<IDisplayInformation> display = CurrentDisplay();
    // Uses the old Panel and its tokens, so it must run before Panel is replaced and before
    // RegisterPanelEvents overwrites the tokens.
    UnregisterPanelEvents();
    // Attached already: the new device must not inherit the old device's swap chain, nor
    // the display events a second subscription.
    ReleaseSwapChainOfDevice();
    UnsubscribeDisplayEvents();
    InitializeResources();
    if (!SameObject(panel, Panel.Get())) Panel = ComPtr<ISwapChainPanel>(panel);
    RegisterPanelEvents();
    auto element = Panel.As<IFrameworkElement>();
    double width = 0, height = 0;
    ThrowIfFailed(element->get_ActualWidth(&width));
    ThrowIfFailed(element->get_ActualHeight(&height));
    // A panel that has not been laid out yet reports 0 by 0. That passes here, and
    // MakeSizeDependentResources raises the buffer to 1 by 1 until PanelSizeChanged brings the
    // real size.
    if (width < 0 || height < 0) Throw(E_INVALIDARG);
    LogicalSize = {static_cast<float>(width), static_cast<float>(height)};
    ThrowIfFailed(display->get_NativeOrientation(&NativeOrientation));
    ThrowIfFailed(display->get_CurrentOrientation(&CurrentOrientation));
    ThrowIfFailed(Panel->get_CompositionScaleX(&CompositionScaleX));
    ThrowIfFailed(Panel->get_CompositionScaleY(&CompositionScaleY));
    // Must be read before the size layer is built, which refuses to run while Dpi is below 0. The
    // Direct2D context was just created with its default DPI, so it is given the value as well.
    ThrowIfFailed(display->get_LogicalDpi(&Dpi));
    Direct2DContext->SetDpi(Dpi, Dpi);
    ThrowIfFailed(CreateSizeDependentResources());
}

void DeviceResources::ReleaseSwapChainOfDevice() {
    if (!SwapChain) return;
    // Unbound while the old contexts still exist, then everything over the back buffer
    // before the swap chain itself: nothing of the old device reaches the new one.
    if (Direct3DContext && Direct2DContext) ClearSizeBoundState();
    // These are already null after ClearSizeBoundState; the assignments count when one of the
    // contexts was missing and that call was skipped.
    RenderTargetView = nullptr;
    DepthStencilView = nullptr;
    Direct2DTargetBitmap = nullptr;
    // A null SwapChain sends the next MakeSizeDependentResources down the path that creates a swap
    // chain on the new device and queues its binding to the panel.
    SwapChain = nullptr;
}

// The order is fixed: the device layer needs the Direct2D factory of the first layer. The size
// layer is left to AttachPanel, which has not read the panel's size and the display's values at
// this point.
void DeviceResources::InitializeResources() {
    ThrowIfFailed(CreateIndependentResources());
    ThrowIfFailed(CreateDeviceResources());
    SubscribeDisplayEvents();
    ThrowIfFailed(OnInitialized());
}

void DeviceResources::ReleaseResources() {
    // Declaration order, the device skipped: each object holds what it was made from, so
    // any order is safe, and a suspending host still reaches the driver through Trim.
    Direct3DContext = nullptr;
    SwapChain = nullptr;
    RenderTargetView = nullptr;
    DepthStencilView = nullptr;
    Direct2DFactory = nullptr;
    Direct2DDevice = nullptr;
    Direct2DContext = nullptr;
    Direct2DTargetBitmap = nullptr;
    DirectWriteFactory = nullptr;
    ImagingFactory = nullptr;
    Panel = nullptr;
    // Still works after the releases above, because it uses display_ and the stored tokens and not
    // Panel.
    UnsubscribeDisplayEvents();
    ThrowIfFailed(OnReleased());
}

void DeviceResources::SubscribeDisplayEvents() {
    display_ = CurrentDisplay();
    ComPtr<IDisplayInformationStatics> statics = DisplayStatics();
    // Set before the first subscription: if a later one throws, UnsubscribeDisplayEvents still
    // runs and, going in the same order, reaches the handlers that were added.
    displaySubscribed_ = true;
    ThrowIfFailed(display_->add_OrientationChanged(
        rt::WeakHandler<DisplayInformationEventHandler>(this, &DeviceResources::DispatchOrientationChanged).Get(),
        &OrientationChangedToken));
    // This event belongs to the class and not to one display, so it is added and removed through
    // the statics; the other two belong to display_.
    ThrowIfFailed(statics->add_DisplayContentsInvalidated(
        rt::WeakHandler<DisplayInformationEventHandler>(this, &DeviceResources::DispatchDisplayContentsInvalidated)
            .Get(),
        &DisplayContentsInvalidatedToken));
    ThrowIfFailed(display_->add_DpiChanged(
        rt::WeakHandler<DisplayInformationEventHandler>(this, &DeviceResources::DispatchDpiChanged).Get(),
        &DpiChangedToken));
}

// The display subscribed to, not the current view's: Close may run on a thread without one.
void DeviceResources::UnsubscribeDisplayEvents() {
    if (!displaySubscribed_) return;
    ComPtr<IDisplayInformationStatics> statics = DisplayStatics();
    ThrowIfFailed(display_->remove_OrientationChanged(OrientationChangedToken));
    ThrowIfFailed(statics->remove_DisplayContentsInvalidated(DisplayContentsInvalidatedToken));
    ThrowIfFailed(display_->remove_DpiChanged(DpiChangedToken));
    // Cleared last: if a removal throws, the flag and display_ remain and a later call goes
    // through the removals again.
    displaySubscribed_ = false;
    display_ = nullptr;
}

void DeviceResources::RegisterPanelEvents() {
    if (!Panel) return;
    panelSubscribed_ = true;
    ThrowIfFailed(Panel->add_CompositionScaleChanged(rt::WeakHandler<SwapChainPanelCompositionScaleChangedHandler>(
                                                         this, &DeviceResources::DispatchCompositionScaleChanged)
                                                         .Get(),
                                                     &CompositionScaleChangedToken));
    ThrowIfFailed(Panel.As<IFrameworkElement>()->add_SizeChanged(
        rt::WeakHandler<SizeChangedEventHandler>(this, &DeviceResources::DispatchPanelSizeChanged).Get(),
        &SizeChangedToken));
}

void DeviceResources::UnregisterPanelEvents() {
    // Returns on the first attach, when there is no panel yet, and when the handlers were already
    // removed, for example by a detach before Close.
    if (!Panel || !panelSubscribed_) return;
    ThrowIfFailed(Panel->remove_CompositionScaleChanged(CompositionScaleChangedToken));
    ThrowIfFailed(Panel.As<IFrameworkElement>()->remove_SizeChanged(SizeChangedToken));
    panelSubscribed_ = false;
}

// ---- the three layers ----

void DeviceResources::MakeIndependentResources() {
    Direct2DFactory = nullptr;
    D2D1_FACTORY_OPTIONS options{D2D1_DEBUG_LEVEL_NONE};
    // A single-threaded factory does no locking for itself or for the objects made from it, so
    // Direct2D calls must not overlap. The event handlers below ensure this among themselves by
    // holding DeviceLock.
    ThrowIfFailed(
        D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory2::iid, &options, Direct2DFactory.PutVoid()));

    DirectWriteFactory = nullptr;
    ComPtr<IUnknown> writeFactory;
    ThrowIfFailed(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory2::iid, writeFactory.Put()));
    DirectWriteFactory = writeFactory.As<IDWriteFactory2>();

    ImagingFactory = nullptr;
    MULTI_QI request{&IWICImagingFactory2::iid, nullptr, S_OK};
    HRESULT hr = CoCreateInstanceFromApp(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, nullptr, 1, &request);
    // Takes over the reference in request before the two checks, so a throw still releases it. hr
    // reports on the call as a whole, request.hr on the one interface asked for.
    auto imaging = ComPtr<IUnknown>::Attach(request.pItf);
    ThrowIfFailed(hr);
    ThrowIfFailed(request.hr);
    ImagingFactory = imaging.As<IWICImagingFactory2>();

    ThrowIfFailed(OnIndependentResourcesCreated());
}

void DeviceResources::MakeDeviceResources() {
    if (!Direct2DFactory) Throw(E_ILLEGAL_METHOD_CALL);
    // Tried from the top, so the device gets the highest level the driver supports. 11_1 has to be
    // named because the default list begins at 11_0. The literal 7 in both creation calls is the
    // length of this array and must change with it.
    static constexpr D3D_FEATURE_LEVEL kLevels[] = {
        D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
        D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};
    ComPtr<ID3D11Device> device;
    ComPtr<ID3D11DeviceContext> context;
    // Direct2D can share a Direct3D device only if it was created with BGRA support. If the
    // hardware driver fails for whatever reason, the WARP software renderer is tried, and just its
    // failure is reported.
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                   kLevels, 7, D3D11_SDK_VERSION, device.Put(), nullptr, context.Put());
    if (FAILED(hr)) {
        device = nullptr;
        context = nullptr;
        ThrowIfFailed(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                        kLevels, 7, D3D11_SDK_VERSION, device.Put(), nullptr, context.Put()));
    }
    // The new device is kept in locals until here, so when both attempts fail the members still
    // hold what they held before.
    Direct3DDevice = device.As<ID3D11Device2>();
    Direct3DContext = context.As<ID3D11DeviceContext2>();
    auto dxgiDevice = Direct3DDevice.As<IDXGIDevice3>();
    ThrowIfFailed(Direct2DFactory->CreateDevice(dxgiDevice.Get(), Direct2DDevice.Put()));
    // The new context has the default DPI and no target. AttachPanel and HandleDeviceLost
    // therefore call SetDpi after this layer, and the size layer sets the target.
    ThrowIfFailed(Direct2DDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, Direct2DContext.Put()));
    ThrowIfFailed(OnDeviceResourcesCreated());
}

// Uses both contexts without a check; the two callers here test them first.
void DeviceResources::ClearSizeBoundState() {
    // Each view leaves its pipeline before it is released, and the flush comes last:
    // ResizeBuffers refuses while anything still holds the back buffer.
    ID3D11RenderTargetView* none[1] = {nullptr};
    Direct3DContext->OMSetRenderTargets(1, none, nullptr);
    RenderTargetView = nullptr;
    Direct2DContext->SetTarget(nullptr);
    Direct2DTargetBitmap = nullptr;
    DepthStencilView = nullptr;
    Direct3DContext->Flush();
}

void DeviceResources::MakeSizeDependentResources() {
    // Dpi stays below 0 until a display was read.
    if (!Direct3DDevice || !Direct3DContext || !Direct2DContext || (!SwapChain && !Panel) || Dpi < 0)
        Throw(E_ILLEGAL_METHOD_CALL);
    ClearSizeBoundState();

    // Example: a panel of 640 by 400 units at scale 2 gives an OutputSize of 1280 by 800. On a
    // natively portrait display held in landscape the rotation is 90 degrees, so RenderTargetSize,
    // and with it the buffer, becomes 800 by 1280.
    OutputSize = {LogicalSize.Width * CompositionScaleX, LogicalSize.Height * CompositionScaleY};
    // A composition swap chain has no window to take a size from, so it needs at least 1 by 1.
    if (!(OutputSize.Width > 1.0f)) OutputSize.Width = 1.0f;  // 0, fractions and NaN
    if (!(OutputSize.Height > 1.0f)) OutputSize.Height = 1.0f;

    const DXGI_MODE_ROTATION rotation = ComputeDisplayRotation();
    const bool swapDimensions = rotation == DXGI_MODE_ROTATION_ROTATE90 || rotation == DXGI_MODE_ROTATION_ROTATE270;
    RenderTargetSize = swapDimensions ? Size{OutputSize.Height, OutputSize.Width} : OutputSize;
    const uint32_t width = BufferExtent(RenderTargetSize.Width), height = BufferExtent(RenderTargetSize.Height);

    if (SwapChain) {
        // Buffer count and format repeat those of the creation below. Resizing keeps the same swap
        // chain object, so its binding to the panel holds and QueueBinding is not needed.
        HRESULT hr = SwapChain->ResizeBuffers(2, width, height, DXGI_FORMAT_B8G8R8A8_UNORM, 0);
        if (IsDeviceLost(hr)) {
            // Comes back into this method through CreateSizeDependentResources. SwapChain is null
            // by then, so the inner run creates a new one and does not reach this branch again.
            HandleDeviceLost();
            return;  // the rebuild made everything below, and ran the hook
        }
        ThrowIfFailed(hr);
    } else {
        // The flip model wants at least two buffers and a single sample, and a swap chain made for
        // composition accepts just STRETCH scaling, so these fields cannot be changed
        // independently.
        DXGI_SWAP_CHAIN_DESC1 desc{};
        desc.Width = width;
        desc.Height = height;
        desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.Stereo = 0;
        desc.SampleDesc = {1, 0};
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 2;
        desc.Scaling = DXGI_SCALING_STRETCH;
        desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
        desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
        desc.Flags = 0;
        auto dxgiDevice = Direct3DDevice.As<IDXGIDevice3>();
        ComPtr<IDXGIAdapter> adapter;
        // The swap chain must come from the factory that belongs to the device, so it is reached
        // through the device's own adapter; a freshly created factory would not do.
        ThrowIfFailed(dxgiDevice->GetAdapter(adapter.Put()));
        ComPtr<IDXGIFactory2> factory;
        ThrowIfFailed(adapter->GetParent(IDXGIFactory2::iid, factory.PutVoid()));
        ThrowIfFailed(factory->CreateSwapChainForComposition(Direct3DDevice.Get(), &desc, nullptr, SwapChain.Put()));
        QueueBinding();
        // Lets at most one frame wait in the queue, which shortens the delay between input and
        // picture.
        ThrowIfFailed(dxgiDevice->SetMaximumFrameLatency(1));
    }

    const float w = LogicalSize.Width, h = LogicalSize.Height;
    D2D1_MATRIX_3X2_F turn;
    switch (rotation) {
        case DXGI_MODE_ROTATION_IDENTITY: OrientationTransform2D = D2D1IdentityMatrix(); break;
        case DXGI_MODE_ROTATION_ROTATE90:
            // Direct2D multiplies row vectors, so the turn comes first and the shift second. With
            // w 640 and h 400, the corner (640, 400) turns to (-400, 640) and shifts by h to (0,
            // 640), while (0, 0) lands on (400, 0): the picture fills the 400 by 640 upright
            // target.
            D2D1MakeRotateMatrix(90.0f, {0, 0}, &turn);
            OrientationTransform2D = turn * D2D1_MATRIX_3X2_F{1, 0, 0, 1, h, 0};
            break;
        case DXGI_MODE_ROTATION_ROTATE180:
            D2D1MakeRotateMatrix(180.0f, {0, 0}, &turn);
            OrientationTransform2D = turn * D2D1_MATRIX_3X2_F{1, 0, 0, 1, w, h};
            break;
        case DXGI_MODE_ROTATION_ROTATE270:
            D2D1MakeRotateMatrix(270.0f, {0, 0}, &turn);
            OrientationTransform2D = turn * D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, w};
            break;
        // Reached when ComputeDisplayRotation answered UNSPECIFIED.
        default: Throw(E_FAIL);
    }
    // Tells DXGI that the content is already turned. It has to agree with OrientationTransform2D,
    // or the picture would appear rotated.
    ThrowIfFailed(SwapChain->SetRotation(rotation));

    // The compositor scales the buffer's pixels back to the panel's units.
    DXGI_MATRIX_3X2_F inverseScale{1.0f / CompositionScaleX, 0, 0, 1.0f / CompositionScaleY, 0, 0};
    // With a scale of 2 the factor is 0.5, so a buffer 1280 pixels wide covers 640 panel units.
    ThrowIfFailed(SwapChain.As<IDXGISwapChain2>()->SetMatrixTransform(&inverseScale));

    ComPtr<ID3D11Texture2D> backBuffer;
    // Under Direct3D 11, buffer 0 stands for whichever buffer is to be drawn next, so one view
    // serves frame after frame until the next resize.
    ThrowIfFailed(SwapChain->GetBuffer(0, ID3D11Texture2D::iid, backBuffer.PutVoid()));
    ThrowIfFailed(Direct3DDevice->CreateRenderTargetView(backBuffer.Get(), nullptr, RenderTargetView.Put()));

    // Uses the same whole-number size and sample count as the back buffer, because Direct3D
    // refuses to bind a depth view that differs from the colour target. DXGI_FORMAT_UNKNOWN in the
    // view below means the texture's own format.
    D3D11_TEXTURE2D_DESC depthDesc{
        width, height, 1, 1, DXGI_FORMAT_D24_UNORM_S8_UINT, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_DEPTH_STENCIL,
        0,     0};
    ComPtr<ID3D11Texture2D> depthStencil;
    ThrowIfFailed(Direct3DDevice->CreateTexture2D(&depthDesc, nullptr, depthStencil.Put()));
    D3D11_DEPTH_STENCIL_VIEW_DESC depthView{DXGI_FORMAT_UNKNOWN, D3D11_DSV_DIMENSION_TEXTURE2D, 0, {0}};
    ThrowIfFailed(Direct3DDevice->CreateDepthStencilView(depthStencil.Get(), &depthView, DepthStencilView.Put()));

    ScreenViewport = {0.0f, 0.0f, RenderTargetSize.Width, RenderTargetSize.Height, 0.0f, 1.0f};
    Direct3DContext->RSSetViewports(1, &ScreenViewport);

    ComPtr<IDXGISurface2> surface;
    // The same back buffer again, this time as a DXGI surface, so Direct2D and Direct3D draw into
    // one picture. A bitmap over a swap chain surface must be marked CANNOT_DRAW: it can be a
    // target but not a source.
    ThrowIfFailed(SwapChain->GetBuffer(0, IDXGISurface2::iid, surface.PutVoid()));
    D2D1_BITMAP_PROPERTIES1 properties{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                       Dpi,
                                       Dpi,
                                       D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                       nullptr};
    ThrowIfFailed(Direct2DContext->CreateBitmapFromDxgiSurface(surface.Get(), &properties, Direct2DTargetBitmap.Put()));
    Direct2DContext->SetTarget(Direct2DTargetBitmap.Get());
    // ClearType depends on the direction of the screen's colour stripes, which a turned buffer
    // does not keep; grayscale smoothing does not.
    Direct2DContext->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);

    // Runs last, so the hook finds the views, the viewport, the transform and the Direct2D target
    // ready.
    ThrowIfFailed(OnSizeDependentResourcesCreated());
}

// Gives the turn from the display's native orientation to the current one. The same Landscape is
// IDENTITY on a natively landscape display and ROTATE90 on a natively portrait one. None, or a
// flipped native orientation, gives UNSPECIFIED, which MakeSizeDependentResources rejects with
// E_FAIL.
DXGI_MODE_ROTATION DeviceResources::ComputeDisplayRotation() const {
    using O = DisplayOrientations;
    if (NativeOrientation == O::Landscape) {
        switch (CurrentOrientation) {
            case O::Landscape: return DXGI_MODE_ROTATION_IDENTITY;
            case O::Portrait: return DXGI_MODE_ROTATION_ROTATE270;
            case O::LandscapeFlipped: return DXGI_MODE_ROTATION_ROTATE180;
            case O::PortraitFlipped: return DXGI_MODE_ROTATION_ROTATE90;
            default: break;
        }
    } else if (NativeOrientation == O::Portrait) {
        switch (CurrentOrientation) {
            case O::Landscape: return DXGI_MODE_ROTATION_ROTATE90;
            case O::Portrait: return DXGI_MODE_ROTATION_IDENTITY;
            case O::LandscapeFlipped: return DXGI_MODE_ROTATION_ROTATE270;
            case O::PortraitFlipped: return DXGI_MODE_ROTATION_ROTATE180;
            default: break;
        }
    }
    return DXGI_MODE_ROTATION_UNSPECIFIED;
}

// ---- binding the swap chain to the panel ----

void DeviceResources::QueueBinding() {
    ComPtr<ICoreDispatcher> dispatcher;
    ThrowIfFailed(Panel.As<IDependencyObject>()->get_Dispatcher(dispatcher.Put()));
    ComPtr<DeviceResources> self(this);  // the object lives until the binding has run
    auto handler = rt::MakeDelegate<IDispatchedHandler>([self] { self->BindSwapChain(); });
    ComPtr<IAsyncAction> action;
    // The action is not waited for: when this returns, the panel may still show the previous swap
    // chain or none. The panel belongs to the UI thread, whereas a rebuild after Present can run
    // on the rendering thread.
    ThrowIfFailed(dispatcher->RunAsync(CoreDispatcherPriority::High, handler.Get(), action.Put()));
}

void DeviceResources::BindSwapChain() {
    if (IsClosed()) return;
    ComPtr<ISwapChainPanel> panel;
    ComPtr<IDXGISwapChain1> swapChain;
    {
        // Present may replace the swap chain on the rendering thread meanwhile.
        SectionScope lock(DeviceLock);
        if (IsClosed()) return;
        // Takes the swap chain current at this moment, not the one that queued the call. If it was
        // replaced in between, an earlier queued call binds the new one as well, which does no
        // harm.
        panel = Panel;
        swapChain = SwapChain;
    }
    if (!panel || !swapChain) return;
    // Called after the lock is given up; the two local references keep the objects alive even if
    // they are replaced or released meanwhile.
    ThrowIfFailed(panel.As<ISwapChainPanelNative>()->SetSwapChain(swapChain.Get()));
}

// ---- presenting, trimming, device loss ----

void DeviceResources::Present() {
    if (!SwapChain) return;
    HRESULT hr = SwapChain->Present(1, 0);
    if (Direct3DContext) {
        // The finished frame's contents are no longer needed, and discarding them spares the
        // driver from preserving them. Done before hr is examined, because HandleDeviceLost
        // replaces both views.
        if (RenderTargetView) Direct3DContext->DiscardView(RenderTargetView.Get());
        if (DepthStencilView) Direct3DContext->DiscardView(DepthStencilView.Get());
    }
    if (IsDeviceLost(hr))
        HandleDeviceLost();
    else
        ThrowIfFailed(hr);
}

void DeviceResources::Trim() {
    if (!Direct3DDevice) return;
    // Asks the driver to give up its internal buffers, meant for an app about to be suspended. A
    // device without IDXGIDevice3 is passed over quietly.
    if (auto dxgiDevice = Direct3DDevice.TryAs<IDXGIDevice3>()) dxgiDevice->Trim();
}

// Takes no lock, because the event handlers arrive here already holding DeviceLock and Enter
// refuses a second entry. Panel must still be set, since a new swap chain has to be made and
// bound.
void DeviceResources::HandleDeviceLost() {
    // Belongs to the lost device; left in place, the size layer would try to resize it where it
    // has to create a new one.
    SwapChain = nullptr;
    ThrowIfFailed(OnDeviceLost());
    ThrowIfFailed(CreateDeviceResources());
    Direct2DContext->SetDpi(Dpi, Dpi);
    ThrowIfFailed(CreateSizeDependentResources());
    ThrowIfFailed(OnDeviceRestored());
}

void DeviceResources::ValidateDevice() {
    if (!Direct3DDevice) return;
    LUID previous{};
    {
        // The inner scope drops these references to the old device, its adapter and its factory
        // before HandleDeviceLost may replace the device.
        auto dxgiDevice = Direct3DDevice.As<IDXGIDevice3>();
        ComPtr<IDXGIAdapter> adapter;
        ThrowIfFailed(dxgiDevice->GetAdapter(adapter.Put()));
        ComPtr<IDXGIFactory2> factory;
        ThrowIfFailed(adapter->GetParent(IDXGIFactory2::iid, factory.PutVoid()));
        previous = DefaultAdapterLuidOf(factory.Get());
    }
    ComPtr<IDXGIFactory2> current;
    ThrowIfFailed(CreateDXGIFactory1(IDXGIFactory2::iid, current.PutVoid()));
    LUID now = DefaultAdapterLuidOf(current.Get());
    current = nullptr;
    // A changed default adapter counts as a loss even if the old device still works. With the same
    // adapter, GetDeviceRemovedReason decides: it succeeds as long as the device is usable.
    bool lost = previous.LowPart != now.LowPart || previous.HighPart != now.HighPart ||
                FAILED(Direct3DDevice->GetDeviceRemovedReason());
    if (lost) HandleDeviceLost();
}

// ---- the five handlers, each under DeviceLock ----
//
// Each checks the closed flag again once it holds the lock: Close may have released
// everything while the handler waited for it.

void DeviceResources::DpiChanged(IDisplayInformation* sender) {
    SectionScope lock(DeviceLock);
    if (IsClosed()) return;
    if (!sender) Throw(E_POINTER);
    float dpi = 0;
    ThrowIfFailed(sender->get_LogicalDpi(&dpi));
    if (dpi != Dpi) {  // a NaN always differs
        // The member changes before the rebuild, which reads it for the target bitmap's DPI.
        Dpi = dpi;
        if (Direct2DContext) Direct2DContext->SetDpi(Dpi, Dpi);
        ThrowIfFailed(CreateSizeDependentResources());
    }
    // Every event ends in a rebuild, so a change makes two on purpose: subclasses count on
    // one OnSizeDependentResourcesCreated per event and two on a change.
    ThrowIfFailed(CreateSizeDependentResources());
}

void DeviceResources::OrientationChanged(IDisplayInformation* sender) {
    SectionScope lock(DeviceLock);
    if (IsClosed()) return;
    if (!sender) Throw(E_POINTER);
    DisplayOrientations orientation = DisplayOrientations::None;
    ThrowIfFailed(sender->get_CurrentOrientation(&orientation));
    if (orientation != CurrentOrientation) {
        // Only the orientation is taken here; a changed panel size arrives through
        // PanelSizeChanged, so this rebuild still uses the stored LogicalSize.
        CurrentOrientation = orientation;
        ThrowIfFailed(CreateSizeDependentResources());
    }
    // Twice on a change on purpose, as in DpiChanged: the hook count per event is kept.
    ThrowIfFailed(CreateSizeDependentResources());
}

void DeviceResources::CompositionScaleChanged(ISwapChainPanel* sender) {
    SectionScope lock(DeviceLock);
    if (IsClosed()) return;
    ComPtr<ISwapChainPanel> panel = sender ? ComPtr<IInspectable>(sender).As<ISwapChainPanel>() : nullptr;
    if (!panel) Throw(E_POINTER);
    float scaleY = 0, scaleX = 0;
    // Both scales are read into locals first, so a failed read leaves the stored pair unchanged.
    ThrowIfFailed(panel->get_CompositionScaleY(&scaleY));
    ThrowIfFailed(panel->get_CompositionScaleX(&scaleX));
    if (scaleX != CompositionScaleX || scaleY != CompositionScaleY) {
        CompositionScaleX = scaleX;
        CompositionScaleY = scaleY;
        ThrowIfFailed(CreateSizeDependentResources());
    }
    // Twice on a change on purpose, as in DpiChanged: the hook count per event is kept.
    ThrowIfFailed(CreateSizeDependentResources());
}

void DeviceResources::PanelSizeChanged(ISizeChangedEventArgs* args) {
    SectionScope lock(DeviceLock);
    if (IsClosed()) return;
    if (!args) Throw(E_POINTER);
    Size size{};
    ThrowIfFailed(args->get_NewSize(&size));
    if (size.Width != LogicalSize.Width || size.Height != LogicalSize.Height) {
        LogicalSize = size;
        ThrowIfFailed(CreateSizeDependentResources());
    }
    // Twice on a change on purpose, as in DpiChanged: the hook count per event is kept.
    ThrowIfFailed(CreateSizeDependentResources());
}

void DeviceResources::DisplayContentsInvalidated() {
    SectionScope lock(DeviceLock);
    if (IsClosed()) return;
    // Unlike the four handlers above, this one rebuilds nothing when the device proves to be still
    // good.
    ValidateDevice();
}

// Closed on the way in: the handler's RO_E_CLOSED is no failure of the event.
HRESULT DeviceResources::UnlessClosed(HRESULT hr) const { return hr == RO_E_CLOSED && IsClosed() ? S_OK : hr; }

// The five Dispatch methods are the targets of the event subscriptions. An event still on its way
// when the object closes answers S_OK at once; UnlessClosed asks again afterwards, as Close may
// run in the middle of the handler.
HRESULT DeviceResources::DispatchCompositionScaleChanged(ISwapChainPanel* sender, IInspectable* args) {
    return IsClosed() ? S_OK : UnlessClosed(OnCompositionScaleChanged(sender, args));
}

HRESULT DeviceResources::DispatchPanelSizeChanged(IInspectable* sender, ISizeChangedEventArgs* args) {
    return IsClosed() ? S_OK : UnlessClosed(OnPanelSizeChanged(sender, args));
}

HRESULT DeviceResources::DispatchOrientationChanged(IDisplayInformation* sender, IInspectable* args) {
    return IsClosed() ? S_OK : UnlessClosed(OnOrientationChanged(sender, args));
}

HRESULT DeviceResources::DispatchDisplayContentsInvalidated(IDisplayInformation* sender, IInspectable* args) {
    return IsClosed() ? S_OK : UnlessClosed(OnDisplayContentsInvalidated(sender, args));
}

HRESULT DeviceResources::DispatchDpiChanged(IDisplayInformation* sender, IInspectable* args) {
    return IsClosed() ? S_OK : UnlessClosed(OnDpiChanged(sender, args));
}

}  // namespace Velnar::Video
