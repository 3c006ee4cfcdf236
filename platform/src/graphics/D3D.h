// The Direct3D and DXGI objects of the stand-in, shared by its facilities.
#pragma once

#include "graphics/Native.h"
#include "graphics/State.h"

#include <platform/D3D11.h>
#include <platform/sim/Graphics.h>

#include <mutex>
#include <vector>

namespace plat::detail {

// Declares the COM-style objects that stand for DXGI and Direct3D 11: factory, adapter, device,
// texture, view, context and swap chain. References run one way, from texture, view and swap chain
// to the device, from the device to its adapter and from there to the factory, so holding a leaf
// keeps the whole chain alive without a cycle. The immediate context is embedded in its device and
// shares the device's count. The context's bindings and the swap chain's frame state sit behind
// separate mutexes, while the removal reason and the frame latency are read and written
// atomically.
class DxgiFactory;

// The codes a device can be lost with, as GetDeviceRemovedReason answers them.
bool IsRemovalReason(HRESULT hr);

// The adapter holds its factory by a counted reference. The factory stores AdapterInfo values and
// not Adapter objects, so the two do not keep each other alive.
class Adapter final : public rt::Object<Adapter, IDXGIAdapter1, rt::NonAgile> {
public:
    Adapter(AdapterInfo info, ComPtr<DxgiFactory> parent) : info_(std::move(info)), parent_(std::move(parent)) {}

    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override;
    HRESULT GetDesc1(DXGI_ADAPTER_DESC1* desc) override;

    const AdapterInfo& Info() const { return info_; }

private:
    AdapterInfo info_;
    ComPtr<DxgiFactory> parent_;
};

class DxgiFactory final : public rt::Object<DxgiFactory, IDXGIFactory2, rt::NonAgile> {
public:
    // Members are initialised in declaration order, so the adapter list is taken first and the
    // generation number after it.
    DxgiFactory() : adapters_(CurrentAdapters()), generation_(AdapterGeneration()) {}

    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT EnumAdapters(uint32_t index, IDXGIAdapter** adapter) override;
    HRESULT EnumAdapters1(uint32_t index, IDXGIAdapter1** adapter) override;
    HRESULT IsCurrent(bool* current) override;
    HRESULT CreateSwapChainForComposition(IUnknown* device, const DXGI_SWAP_CHAIN_DESC1* desc, IDXGIOutput* output,
                                          IDXGISwapChain1** swapChain) override;

    // D3D11CreateDevice relies on the order of this list: it asks for index 0 for a hardware
    // device and index 1 for WARP.
    ComPtr<Adapter> AdapterAt(size_t index);

private:
    std::vector<AdapterInfo> adapters_;
    uint64_t generation_;
};

class Device;

// A 2D texture; B8G8R8A8 ones hold their pixels (rows of width x 4 bytes).
class Texture final : public rt::Object<Texture, ID3D11Texture2D, IDXGISurface2, rt::NonAgile> {
public:
    // Performs no checks of its own. MakeTexture validates the description first, which keeps zero
    // sizes and unsupported formats out of here.
    Texture(ComPtr<Device> device, const D3D11_TEXTURE2D_DESC& desc);

    HRESULT GetDevice(ID3D11Device** device) override;
    HRESULT GetDesc(D3D11_TEXTURE2D_DESC* desc) override;
    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT GetDevice(REFIID riid, void** device) override;
    HRESULT GetDesc(DXGI_SURFACE_DESC* desc) override;

    const D3D11_TEXTURE2D_DESC& Desc() const { return desc_; }
    // A borrowed pointer, valid while the texture lives. Device::TextureOf compares it with itself
    // to refuse textures of another device.
    Device* Owner() const { return device_.Get(); }
    // False for the depth and R8G8B8A8 formats, which MakeTexture accepts but which get no pixel
    // storage.
    bool HasPixels() const { return !pixels_.empty(); }
    uint8_t* Pixels() { return pixels_.data(); }
    // Rows are packed without padding: a width of 100 gives 400 bytes. MakeTexture's size limit
    // keeps the product far within 32 bits.
    uint32_t Pitch() const { return desc_.Width * 4; }

private:
    ComPtr<Device> device_;
    D3D11_TEXTURE2D_DESC desc_;
    std::vector<uint8_t> pixels_;
};

bool IsBgra(DXGI_FORMAT format);

// One implementation for both view kinds, differing in the interface I. The counted reference to
// the device matters at destruction as well: the destructor calls into the device's context, which
// must still exist then.
template <class I>
class View final : public rt::Object<View<I>, I, rt::NonAgile> {
public:
    View(ComPtr<Device> device, ComPtr<Texture> texture) : device_(std::move(device)), texture_(std::move(texture)) {}
    ~View() override;

    HRESULT GetDevice(ID3D11Device** device) override;
    HRESULT GetResource(ID3D11Resource** resource) override;

    Texture* Resource() const { return texture_.Get(); }

private:
    ComPtr<Device> device_;
    ComPtr<Texture> texture_;
};

using RenderTargetView = View<ID3D11RenderTargetView>;
using DepthStencilView = View<ID3D11DepthStencilView>;

// The immediate context lives inside its device and counts on it.
class ImmediateContext final : public rt::Part<ImmediateContext, ID3D11DeviceContext2> {
public:
    // Runs while the enclosing Device is still being constructed, so it may use the device's base
    // part but none of the state its constructor body would set up.
    explicit ImmediateContext(Device& device);
    ~ImmediateContext() = default;

    HRESULT GetDevice(ID3D11Device** device) override;
    HRESULT OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views,
                               ID3D11DepthStencilView* depthStencil) override;
    HRESULT RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports) override;
    HRESULT RSGetViewports(uint32_t* count, D3D11_VIEWPORT* viewports) override;
    HRESULT Flush() override;
    HRESULT ClearState() override;
    HRESULT DiscardView(ID3D11View* view) override;

    // A view going away leaves the pipeline.
    void Unbind(const void* view);

private:
    // A plain reference, because the context is a member of this device. A counted one would make
    // the device keep itself alive.
    Device& device_;
    // Guards the bindings and viewports below. Views can be released on one thread while another
    // is setting targets.
    std::mutex mutex_;
    std::vector<const void*> boundTargets_;  // identities only: the context keeps nothing alive
    // Compared by address and not dereferenced, like the targets above. Null means that no depth
    // view is bound.
    const void* boundDepth_ = nullptr;
    std::vector<D3D11_VIEWPORT> viewports_;
};

// The device keeps no list of its textures or views. They refer to it, and it is destroyed when
// the last of them and the last outside reference have gone.
class Device final : public rt::Object<Device, ID3D11Device2, IDXGIDevice3, rt::NonAgile> {
public:
    Device(ComPtr<Adapter> adapter, D3D_DRIVER_TYPE driverType, uint32_t flags, D3D_FEATURE_LEVEL level);

    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                            ID3D11Texture2D** texture) override;
    HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                   ID3D11RenderTargetView** view) override;
    HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                   ID3D11DepthStencilView** view) override;
    HRESULT GetFeatureLevel(D3D_FEATURE_LEVEL* level) override;
    HRESULT GetCreationFlags(uint32_t* flags) override;
    HRESULT GetDeviceRemovedReason() override;
    HRESULT GetImmediateContext(ID3D11DeviceContext** context) override;
    HRESULT GetImmediateContext1(ID3D11DeviceContext1** context) override;
    HRESULT GetImmediateContext2(ID3D11DeviceContext2** context) override;

    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT GetAdapter(IDXGIAdapter** adapter) override;
    HRESULT SetMaximumFrameLatency(uint32_t maxLatency) override;
    HRESULT GetMaximumFrameLatency(uint32_t* maxLatency) override;
    HRESULT Trim() override;

    HRESULT RemovedReason() const { return removed_->load(); }
    // Stores the reason as given, without checking it against IsRemovalReason. Any failing code
    // makes LostCode report a loss.
    void MarkRemoved(HRESULT reason) { removed_->store(reason); }
    // What the swap chain's calls answer: S_OK while the device works, else
    // DXGI_ERROR_DEVICE_RESET for a reset and DXGI_ERROR_DEVICE_REMOVED for any other reason.
    HRESULT LostCode() const;
    ImmediateContext& Context() { return context_; }
    D3D_DRIVER_TYPE DriverType() const { return driverType_; }

private:
    // Throws E_INVALIDARG instead of returning null, so it has to be called under a wrapper such
    // as NativeCall.
    ComPtr<Texture> TextureOf(ID3D11Resource* resource);

    ComPtr<Adapter> adapter_;
    D3D_DRIVER_TYPE driverType_;
    uint32_t flags_;
    D3D_FEATURE_LEVEL level_;
    RemovedFlag removed_ = NewRemovedFlag();
    // Starts at 3, the value SetMaximumFrameLatency also restores when it is passed 0.
    std::atomic<uint32_t> maxLatency_{3};
    // Declared last, so it is built after the other members and destroyed before them.
    ImmediateContext context_{*this};
};

// Validated texture making, without the fault point of CreateTexture2D.
ComPtr<Texture> MakeTexture(Device* device, const D3D11_TEXTURE2D_DESC& desc, const D3D11_SUBRESOURCE_DATA* initial);

class SwapChain final : public rt::Object<SwapChain, IDXGISwapChain2, rt::NonAgile> {
public:
    SwapChain(ComPtr<Device> device, ComPtr<DxgiFactory> factory, const DXGI_SWAP_CHAIN_DESC1& desc);

    HRESULT GetParent(REFIID riid, void** parent) override;
    HRESULT GetDevice(REFIID riid, void** device) override;
    HRESULT Present(uint32_t syncInterval, uint32_t flags) override;
    HRESULT GetBuffer(uint32_t buffer, REFIID riid, void** surface) override;
    HRESULT ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format, uint32_t flags) override;
    HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override;
    HRESULT SetRotation(DXGI_MODE_ROTATION rotation) override;
    HRESULT GetRotation(DXGI_MODE_ROTATION* rotation) override;
    HRESULT SetMatrixTransform(const DXGI_MATRIX_3X2_F* matrix) override;
    HRESULT GetMatrixTransform(DXGI_MATRIX_3X2_F* matrix) override;

    // What the compositor shows: S_FALSE before the first Present.
    HRESULT ReadPresented(sim::Image* image);

private:
    HRESULT DeviceLost(HRESULT hr);
    ComPtr<Texture> MakeBackBuffer(uint32_t width, uint32_t height);

    ComPtr<Device> device_;
    ComPtr<DxgiFactory> factory_;
    std::mutex mutex_;  // everything below: Present and resizing race with the compositor's reads
    DXGI_SWAP_CHAIN_DESC1 desc_;
    ComPtr<Texture> backBuffer_;
    DXGI_MODE_ROTATION rotation_ = DXGI_MODE_ROTATION_IDENTITY;
    // The identity transform: with scale 1, 1 and offset 0, 0 a point (x, y) maps to itself.
    DXGI_MATRIX_3X2_F matrix_{1, 0, 0, 1, 0, 0};
    // Tells a chain that has not shown a frame yet from one whose front_ holds a picture.
    bool presented_ = false;
    // Kept apart from backBuffer_, as frontRotation_ is from rotation_, so what is on show and
    // what is being prepared can differ.
    sim::Image front_;
    DXGI_MODE_ROTATION frontRotation_ = DXGI_MODE_ROTATION_IDENTITY;
};

}  // namespace plat::detail
