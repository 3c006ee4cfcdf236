// Direct3D 11 devices, their immediate context, textures and views, and D3D11CreateDevice.
#include "graphics/D3D.h"

#include <algorithm>
#include <cstring>

namespace plat::detail {

// Implements the device side of Direct3D 11 in ordinary memory: D3D11CreateDevice picks a feature
// level and an adapter and makes a Device, which then makes textures and views. Creation calls
// validate by throwing, and the wrappers NativeCall and rt::Guard stand between those throws and
// the caller. BGRA textures own real pixels, while the other formats carry a description alone.
// The context records which views are bound by address, and each view removes itself from that
// record when destroyed. Fault points named after the calls let a creation fail on purpose.
bool IsBgra(DXGI_FORMAT format) { return format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_B8G8R8X8_UNORM; }

Texture::Texture(ComPtr<Device> device, const D3D11_TEXTURE2D_DESC& desc) : device_(std::move(device)), desc_(desc) {
    // Zero-filled, so a new BGRA texture reads as transparent black. Widening to size_t first
    // keeps the whole product out of 32-bit arithmetic; 100 x 50 pixels take 20000 bytes. Other
    // formats leave the vector empty, which is what HasPixels tests.
    if (IsBgra(desc.Format)) pixels_.assign(size_t(desc.Width) * desc.Height * 4, 0);
}

HRESULT Texture::GetDevice(ID3D11Device** device) {
    if (!device) return E_POINTER;
    // The temporary holds a reference of its own while CopyTo gives the caller one, so the caller
    // ends up with exactly one to release.
    ComPtr<ID3D11Device>(device_.Get()).CopyTo(device);
    return S_OK;
}

HRESULT Texture::GetDesc(D3D11_TEXTURE2D_DESC* desc) {
    if (!desc) return E_POINTER;
    *desc = desc_;
    return S_OK;
}

HRESULT Texture::GetParent(REFIID, void** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    // A texture offers no parent, whatever interface is asked for. The output is nulled before the
    // failure is returned.
    return E_NOINTERFACE;
}

HRESULT Texture::GetDevice(REFIID riid, void** device) {
    if (!device) return E_POINTER;
    *device = nullptr;
    // Unlike the overload above, the caller chooses the interface, so this can fail. The output
    // was nulled first for that case.
    return device_->QueryInterface(riid, device);
}

HRESULT Texture::GetDesc(DXGI_SURFACE_DESC* desc) {
    if (!desc) return E_POINTER;
    *desc = {desc_.Width, desc_.Height, desc_.Format, desc_.SampleDesc};
    return S_OK;
}

template <class I>
View<I>::~View() {
    // The address must be that of the View itself, since OMSetRenderTargets stores View pointers
    // converted to void. An interface pointer to the same object need not compare equal. The
    // device_ member is still held here, as members are released after the destructor body.
    device_->Context().Unbind(static_cast<const void*>(this));
}

template <class I>
HRESULT View<I>::GetDevice(ID3D11Device** device) {
    if (!device) return E_POINTER;
    ComPtr<ID3D11Device>(device_.Get()).CopyTo(device);
    return S_OK;
}

template <class I>
HRESULT View<I>::GetResource(ID3D11Resource** resource) {
    if (!resource) return E_POINTER;
    ComPtr<ID3D11Resource>(texture_.Get()).CopyTo(resource);
    return S_OK;
}

// The member templates are defined in this source file alone, so both kinds are instantiated here
// for other files to link against.
template class View<ID3D11RenderTargetView>;
template class View<ID3D11DepthStencilView>;

ImmediateContext::ImmediateContext(Device& device) : Part(device.Identity()), device_(device) {}

HRESULT ImmediateContext::GetDevice(ID3D11Device** device) {
    if (!device) return E_POINTER;
    ComPtr<ID3D11Device>(&device_).CopyTo(device);
    return S_OK;
}

HRESULT ImmediateContext::OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views,
                                             ID3D11DepthStencilView* depthStencil) {
    // Up to 8 targets, Direct3D 11's limit. The check precedes the lock and the clearing, so a
    // refused call leaves the old bindings in place.
    if (count > 8 || (count && !views)) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    boundTargets_.clear();
    // Entries for which ImplOf gives null are left out. The list can therefore be shorter than
    // count, and positions in it are not slot numbers.
    for (uint32_t i = 0; i < count; ++i)
        if (auto* v = ImplOf<RenderTargetView>(views[i])) boundTargets_.push_back(v);
    // The depth binding is replaced on each successful call as well; it is not kept from the call
    // before.
    boundDepth_ = ImplOf<DepthStencilView>(depthStencil);
    return S_OK;
}

HRESULT ImmediateContext::RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports) {
    if (count > 16 || (count && !viewports)) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    // Replaces the whole set. A count of 0 empties it, and viewports may then be null.
    viewports_.assign(viewports, viewports + count);
    return S_OK;
}

HRESULT ImmediateContext::RSGetViewports(uint32_t* count, D3D11_VIEWPORT* viewports) {
    if (!count) return E_POINTER;
    std::lock_guard lock(mutex_);
    // Copies no more than the caller has room for, then reports how many are stored. With 3 stored
    // and *count at 1, one viewport is copied and *count becomes 3. The capacity must be read
    // before *count is overwritten. A null viewports pointer asks for the number alone.
    if (viewports) std::copy_n(viewports_.begin(), std::min<size_t>(*count, viewports_.size()), viewports);
    *count = static_cast<uint32_t>(viewports_.size());
    return S_OK;
}

// The context queues no commands, so there is nothing to push out.
HRESULT ImmediateContext::Flush() { return S_OK; }

HRESULT ImmediateContext::ClearState() {
    std::lock_guard lock(mutex_);
    boundTargets_.clear();
    boundDepth_ = nullptr;
    viewports_.clear();
    return S_OK;
}

HRESULT ImmediateContext::DiscardView(ID3D11View* view) {
    if (!view) return E_INVALIDARG;
    // Discarding is merely counted. The view's pixels and its binding stay as they were.
    GraphicsCounters().discards.fetch_add(1);
    return S_OK;
}

void ImmediateContext::Unbind(const void* view) {
    std::lock_guard lock(mutex_);
    // The same view may be bound in several slots, so every match is erased. A leftover address
    // could later equal that of a new view, which would then look bound without having been set.
    std::erase(boundTargets_, view);
    if (boundDepth_ == view) boundDepth_ = nullptr;
}

Device::Device(ComPtr<Adapter> adapter, D3D_DRIVER_TYPE driverType, uint32_t flags, D3D_FEATURE_LEVEL level)
    : adapter_(std::move(adapter)), driverType_(driverType), flags_(flags), level_(level) {}

// Throws on bad input instead of returning a code, so callers need a wrapper that turns exceptions
// into an HRESULT.
ComPtr<Texture> MakeTexture(Device* device, const D3D11_TEXTURE2D_DESC& desc, const D3D11_SUBRESOURCE_DATA* initial) {
    constexpr uint32_t kMaxSize = 16384;
    bool supported = IsBgra(desc.Format) || desc.Format == DXGI_FORMAT_D24_UNORM_S8_UINT ||
                     desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM;
    // Just a single, unsampled 2D image passes: one array slice, sample count 1 and quality 0.
    // Both 0 and 1 are accepted for MipLevels, and the texture keeps the description as given.
    if (desc.Width == 0 || desc.Height == 0 || desc.Width > kMaxSize || desc.Height > kMaxSize || desc.MipLevels > 1 ||
        desc.ArraySize != 1 || desc.SampleDesc.Count != 1 || desc.SampleDesc.Quality != 0 || !supported)
        Throw(E_INVALIDARG);
    bool depth = desc.Format == DXGI_FORMAT_D24_UNORM_S8_UINT;
    // Depth binding demands the depth format, and render target binding excludes it. A
    // depth-format texture with neither flag is allowed.
    if ((desc.BindFlags & D3D11_BIND_DEPTH_STENCIL) && !depth) Throw(E_INVALIDARG);
    if ((desc.BindFlags & D3D11_BIND_RENDER_TARGET) && depth) Throw(E_INVALIDARG);
    auto texture = rt::Make<Texture>(ComPtr<Device>(device), desc);
    if (initial) {
        // Initial data needs somewhere to go, so it is refused for formats without pixels. The
        // source pitch may exceed the row size, for padding, but a smaller one would make the rows
        // overlap.
        if (!initial->pSysMem || !texture->HasPixels() || initial->SysMemPitch < texture->Pitch()) Throw(E_INVALIDARG);
        const auto* src = static_cast<const uint8_t*>(initial->pSysMem);
        // Copied row by row because the pitches may differ. With a width of 100 and a source pitch
        // of 512, row 2 is read at byte 1024 and written at byte 800.
        for (uint32_t y = 0; y < desc.Height; ++y)
            std::memcpy(texture->Pixels() + size_t(y) * texture->Pitch(), src + size_t(y) * initial->SysMemPitch,
                        texture->Pitch());
    }
    return texture;
}

HRESULT Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                ID3D11Texture2D** texture) {
    return NativeCall(texture, [&] {
        if (!desc) return E_INVALIDARG;
        // Comes after the null check but before MakeTexture, so an injected fault takes precedence
        // over a bad description.
        CheckFaultPoint("Device.CreateTexture2D");
        return HandOut(MakeTexture(this, *desc, initialData), texture);
    });
}

ComPtr<Texture> Device::TextureOf(ID3D11Resource* resource) {
    // A null result means the resource is not one of this implementation's textures.
    Texture* t = ImplOf<Texture>(resource);
    if (!t || t->Owner() != this) Throw(E_INVALIDARG);  // a resource of another device
    return ComPtr<Texture>(t);
}

namespace {

// A view of a whole texture of the device; desc may be null.
template <class V, class Desc, class Dimension>
ComPtr<V> MakeView(Device* device, ComPtr<Texture> texture, const Desc* desc, uint32_t bindFlag, Dimension dimension,
                   std::string_view fault) {
    // A view can be made just for a use the texture was created with; the bind flag cannot be
    // added later.
    if (!(texture->Desc().BindFlags & bindFlag)) Throw(E_INVALIDARG);
    // DXGI_FORMAT_UNKNOWN stands for the texture's own format. Any other value must equal it, as
    // views do not reinterpret pixels here, and mip 0 is the one level there is.
    if (desc && ((desc->Format != DXGI_FORMAT_UNKNOWN && desc->Format != texture->Desc().Format) ||
                 desc->ViewDimension != dimension || desc->Texture2D.MipSlice != 0))
        Throw(E_INVALIDARG);
    // Here the fault point follows validation, so bad arguments are reported as such even when a
    // fault is set.
    CheckFaultPoint(fault);
    return rt::Make<V>(ComPtr<Device>(device), std::move(texture));
}

}  // namespace

HRESULT Device::CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                       ID3D11RenderTargetView** view) {
    return NativeCall(view, [&] {
        // TextureOf runs while the arguments are evaluated, so a foreign resource is rejected
        // before MakeView looks at the description.
        return HandOut(MakeView<RenderTargetView>(this, TextureOf(resource), desc, D3D11_BIND_RENDER_TARGET,
                                                  D3D11_RTV_DIMENSION_TEXTURE2D, "Device.CreateRenderTargetView"),
                       view);
    });
}

HRESULT Device::CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                       ID3D11DepthStencilView** view) {
    return NativeCall(view, [&] {
        return HandOut(MakeView<DepthStencilView>(this, TextureOf(resource), desc, D3D11_BIND_DEPTH_STENCIL,
                                                  D3D11_DSV_DIMENSION_TEXTURE2D, "Device.CreateDepthStencilView"),
                       view);
    });
}

HRESULT Device::GetFeatureLevel(D3D_FEATURE_LEVEL* level) {
    if (!level) return E_POINTER;
    *level = level_;
    return S_OK;
}

HRESULT Device::GetCreationFlags(uint32_t* flags) {
    if (!flags) return E_POINTER;
    *flags = flags_;
    return S_OK;
}

HRESULT Device::GetDeviceRemovedReason() { return RemovedReason(); }

bool IsRemovalReason(HRESULT hr) {
    return hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_HUNG || hr == DXGI_ERROR_DEVICE_RESET ||
           hr == DXGI_ERROR_DRIVER_INTERNAL_ERROR;
}

HRESULT Device::LostCode() const {
    const HRESULT reason = RemovedReason();
    if (SUCCEEDED(reason)) return S_OK;
    // Narrows the reason to two codes. After DXGI_ERROR_DEVICE_HUNG this answers
    // DXGI_ERROR_DEVICE_REMOVED, while GetDeviceRemovedReason still gives the hung code.
    return reason == DXGI_ERROR_DEVICE_RESET ? DXGI_ERROR_DEVICE_RESET : DXGI_ERROR_DEVICE_REMOVED;
}

HRESULT Device::GetImmediateContext(ID3D11DeviceContext** context) {
    if (!context) return E_POINTER;
    *context = &context_;
    // The context counts on its device, so this reference keeps the whole device alive until the
    // caller releases the context.
    context_.AddRef();
    return S_OK;
}

HRESULT Device::GetImmediateContext1(ID3D11DeviceContext1** context) {
    if (!context) return E_POINTER;
    *context = &context_;
    context_.AddRef();
    return S_OK;
}

HRESULT Device::GetImmediateContext2(ID3D11DeviceContext2** context) {
    if (!context) return E_POINTER;
    *context = &context_;
    context_.AddRef();
    return S_OK;
}

HRESULT Device::GetParent(REFIID riid, void** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    // For DXGI the parent of a device is its adapter, and from there GetParent leads on to the
    // factory.
    return adapter_->QueryInterface(riid, parent);
}

HRESULT Device::GetAdapter(IDXGIAdapter** adapter) {
    if (!adapter) return E_POINTER;
    ComPtr<IDXGIAdapter>(adapter_.Get()).CopyTo(adapter);
    return S_OK;
}

HRESULT Device::SetMaximumFrameLatency(uint32_t maxLatency) {
    if (maxLatency > 16) return E_INVALIDARG;
    // Zero means back to the default of 3. Values from 1 to 16 are stored as they are, and 17 was
    // refused above.
    maxLatency_.store(maxLatency ? maxLatency : 3);
    return S_OK;
}

HRESULT Device::GetMaximumFrameLatency(uint32_t* maxLatency) {
    if (!maxLatency) return E_POINTER;
    *maxLatency = maxLatency_.load();
    return S_OK;
}

HRESULT Device::Trim() {
    GraphicsCounters().trims.fetch_add(1);
    return S_OK;
}

namespace {

// Used when the caller passes no levels. The first known entry wins, so the default result is
// 11_0; 11_1 has to be asked for explicitly.
constexpr D3D_FEATURE_LEVEL kDefaultLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                                D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};

bool IsKnownLevel(D3D_FEATURE_LEVEL level) {
    switch (level) {
        case D3D_FEATURE_LEVEL_9_1:
        case D3D_FEATURE_LEVEL_9_2:
        case D3D_FEATURE_LEVEL_9_3:
        case D3D_FEATURE_LEVEL_10_0:
        case D3D_FEATURE_LEVEL_10_1:
        case D3D_FEATURE_LEVEL_11_0:
        case D3D_FEATURE_LEVEL_11_1: return true;
    }
    return false;
}

}  // namespace
}  // namespace plat::detail

extern "C" HRESULT D3D11CreateDevice(plat::IDXGIAdapter* adapter, plat::D3D_DRIVER_TYPE driverType, void* software,
                                     uint32_t flags, const plat::D3D_FEATURE_LEVEL* featureLevels, uint32_t levelCount,
                                     uint32_t sdkVersion, plat::ID3D11Device** device, plat::D3D_FEATURE_LEVEL* level,
                                     plat::ID3D11DeviceContext** context) {
    using namespace plat;
    using namespace plat::detail;
    // The outputs are cleared before any check, so each failing path below leaves them null or
    // zero.
    if (device) *device = nullptr;
    if (context) *context = nullptr;
    if (level) *level = D3D_FEATURE_LEVEL(0);
    return rt::Guard([&]() -> HRESULT {
        if (software || sdkVersion != D3D11_SDK_VERSION || (levelCount && !featureLevels)) return E_INVALIDARG;
        const D3D_FEATURE_LEVEL* levels = levelCount ? featureLevels : kDefaultLevels;
        uint32_t count = levelCount ? levelCount : static_cast<uint32_t>(std::size(kDefaultLevels));
        // The caller's order is the order of preference. Unknown values are skipped, not refused:
        // an unknown value followed by 10_0 gives 10_0. The call fails here when no entry is
        // known.
        auto chosen = std::find_if(levels, levels + count, IsKnownLevel);
        if (chosen == levels + count) return E_INVALIDARG;

        ComPtr<Adapter> made;
        D3D_DRIVER_TYPE type = driverType;
        if (adapter) {
            // An explicit adapter already determines the type, so the caller must pass UNKNOWN.
            // The real type is then read from the adapter and decides which fault point and
            // counter apply.
            if (driverType != D3D_DRIVER_TYPE_UNKNOWN) return E_INVALIDARG;
            Adapter* a = ImplOf<Adapter>(adapter);
            if (!a) return E_INVALIDARG;
            made = ComPtr<Adapter>(a);
            type = a->Info().software ? D3D_DRIVER_TYPE_WARP : D3D_DRIVER_TYPE_HARDWARE;
        } else if (driverType == D3D_DRIVER_TYPE_HARDWARE || driverType == D3D_DRIVER_TYPE_WARP) {
            // The device's own factory: what its adapter's GetParent answers.
            auto factory = rt::Make<DxgiFactory>();
            // The local factory pointer goes out of scope after this, so it is the adapter's
            // parent reference that keeps the factory alive.
            made = factory->AdapterAt(driverType == D3D_DRIVER_TYPE_WARP ? 1 : 0);
        } else {
            return driverType == D3D_DRIVER_TYPE_UNKNOWN ? E_INVALIDARG : DXGI_ERROR_UNSUPPORTED;
        }
        // Separate names let hardware creation fail while a fallback to WARP still succeeds.
        CheckFaultPoint(type == D3D_DRIVER_TYPE_WARP ? "D3D11CreateDevice.Warp" : "D3D11CreateDevice.Hardware");
        // With neither output wanted the call is a query: it reports the level, answers S_FALSE,
        // and makes and counts no device.
        if (!device && !context) {
            if (level) *level = *chosen;
            return S_FALSE;
        }
        auto d = rt::Make<Device>(std::move(made), type, flags, *chosen);
        (type == D3D_DRIVER_TYPE_WARP ? GraphicsCounters().warpDevices : GraphicsCounters().hardwareDevices)
            .fetch_add(1);
        // Must come before Detach, which empties d. If the caller wants the context alone, d drops
        // its reference on return and the context's reference keeps the device alive.
        if (context) d->GetImmediateContext(context);
        if (level) *level = *chosen;
        if (device) *device = d.Detach();
        return S_OK;
    });
}
