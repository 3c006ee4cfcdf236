// DXGI: adapters, factories, surfaces and composition swap chains. Native-style
// interfaces (IUnknown-based); each names the interface it extends in BaseInterface.
//
// Fault points (sim::SetFault): "CreateDXGIFactory1", "DXGIFactory.CreateSwapChainForComposition",
// "SwapChain.Present", "SwapChain.ResizeBuffers". A Present or ResizeBuffers fault with a
// removal reason (DXGI_ERROR_DEVICE_REMOVED, _HUNG, _RESET, _DRIVER_INTERNAL_ERROR) removes
// the device with that reason, as a real loss would, and the call answers as below.
//
// A removed device: GetDeviceRemovedReason answers the reason; Present, ResizeBuffers and
// CreateSwapChainForComposition answer DXGI_ERROR_DEVICE_RESET for a reset and
// DXGI_ERROR_DEVICE_REMOVED for every other reason (never _HUNG itself).
#pragma once

#include <platform/Abi.h>

constexpr HRESULT DXGI_STATUS_OCCLUDED = static_cast<HRESULT>(0x087A0001);
constexpr HRESULT DXGI_ERROR_INVALID_CALL = static_cast<HRESULT>(0x887A0001);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = static_cast<HRESULT>(0x887A0005);
constexpr HRESULT DXGI_ERROR_DEVICE_HUNG = static_cast<HRESULT>(0x887A0006);
constexpr HRESULT DXGI_ERROR_DEVICE_RESET = static_cast<HRESULT>(0x887A0007);
constexpr HRESULT DXGI_ERROR_DRIVER_INTERNAL_ERROR = static_cast<HRESULT>(0x887A0020);

namespace plat {

struct LUID {
    uint32_t LowPart;
    int32_t HighPart;
};

enum DXGI_FORMAT : uint32_t {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
    DXGI_FORMAT_B8G8R8X8_UNORM = 88,
};

struct DXGI_SAMPLE_DESC {
    uint32_t Count;
    uint32_t Quality;
};

using DXGI_USAGE = uint32_t;
constexpr DXGI_USAGE DXGI_USAGE_SHADER_INPUT = 0x10;
constexpr DXGI_USAGE DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;

enum DXGI_SCALING : uint32_t {
    DXGI_SCALING_STRETCH = 0,
    DXGI_SCALING_NONE = 1,
    DXGI_SCALING_ASPECT_RATIO_STRETCH = 2,
};

enum DXGI_SWAP_EFFECT : uint32_t {
    DXGI_SWAP_EFFECT_DISCARD = 0,
    DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
    DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
    DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};

enum DXGI_ALPHA_MODE : uint32_t {
    DXGI_ALPHA_MODE_UNSPECIFIED = 0,
    DXGI_ALPHA_MODE_PREMULTIPLIED = 1,
    DXGI_ALPHA_MODE_STRAIGHT = 2,
    DXGI_ALPHA_MODE_IGNORE = 3,
};

enum DXGI_MODE_ROTATION : uint32_t {
    DXGI_MODE_ROTATION_UNSPECIFIED = 0,
    DXGI_MODE_ROTATION_IDENTITY = 1,
    DXGI_MODE_ROTATION_ROTATE90 = 2,
    DXGI_MODE_ROTATION_ROTATE180 = 3,
    DXGI_MODE_ROTATION_ROTATE270 = 4,
};

struct DXGI_SWAP_CHAIN_DESC1 {
    uint32_t Width;
    uint32_t Height;
    DXGI_FORMAT Format;
    int32_t Stereo;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    uint32_t BufferCount;
    DXGI_SCALING Scaling;
    DXGI_SWAP_EFFECT SwapEffect;
    DXGI_ALPHA_MODE AlphaMode;
    uint32_t Flags;
};

// Row vectors, as Direct2D's matrices.
struct DXGI_MATRIX_3X2_F {
    float _11, _12;
    float _21, _22;
    float _31, _32;
};

constexpr uint32_t DXGI_ADAPTER_FLAG_NONE = 0;
constexpr uint32_t DXGI_ADAPTER_FLAG_SOFTWARE = 2;  // the WARP adapter

struct DXGI_ADAPTER_DESC {
    char16_t Description[128];
    uint32_t VendorId;
    uint32_t DeviceId;
    uint32_t SubSysId;
    uint32_t Revision;
    size_t DedicatedVideoMemory;
    size_t DedicatedSystemMemory;
    size_t SharedSystemMemory;
    LUID AdapterLuid;
};

struct DXGI_ADAPTER_DESC1 {
    char16_t Description[128];
    uint32_t VendorId;
    uint32_t DeviceId;
    uint32_t SubSysId;
    uint32_t Revision;
    size_t DedicatedVideoMemory;
    size_t DedicatedSystemMemory;
    size_t SharedSystemMemory;
    LUID AdapterLuid;
    uint32_t Flags;
};

struct DXGI_SURFACE_DESC {
    uint32_t Width;
    uint32_t Height;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
};

struct IDXGIObject : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1DC101, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x01}};
    virtual HRESULT GetParent(REFIID riid, void** parent) = 0;
};

struct IDXGIDeviceSubObject : IDXGIObject {
    using BaseInterface = IDXGIObject;
    static constexpr GUID iid{0x5A1DC102, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x02}};
    virtual HRESULT GetDevice(REFIID riid, void** device) = 0;
};

struct IDXGIAdapter : IDXGIObject {
    using BaseInterface = IDXGIObject;
    static constexpr GUID iid{0x5A1DC103, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x03}};
    virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
};

struct IDXGIAdapter1 : IDXGIAdapter {
    using BaseInterface = IDXGIAdapter;
    static constexpr GUID iid{0x5A1DC104, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x04}};
    virtual HRESULT GetDesc1(DXGI_ADAPTER_DESC1* desc) = 0;
};

struct IDXGIOutput;
struct IDXGISwapChain1;

struct IDXGIFactory : IDXGIObject {
    using BaseInterface = IDXGIObject;
    static constexpr GUID iid{0x5A1DC105, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x05}};
    // Past the last adapter: DXGI_ERROR_NOT_FOUND.
    virtual HRESULT EnumAdapters(uint32_t index, IDXGIAdapter** adapter) = 0;
};

// A factory keeps the adapter list it was made with: a changed default adapter is seen
// only by a factory made afterwards (IsCurrent answers false on the old one).
struct IDXGIFactory1 : IDXGIFactory {
    using BaseInterface = IDXGIFactory;
    static constexpr GUID iid{0x5A1DC106, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x06}};
    virtual HRESULT EnumAdapters1(uint32_t index, IDXGIAdapter1** adapter) = 0;
    virtual HRESULT IsCurrent(bool* current) = 0;
};

struct IDXGIFactory2 : IDXGIFactory1 {
    using BaseInterface = IDXGIFactory1;
    static constexpr GUID iid{0x5A1DC107, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x07}};
    // device: a Direct3D device of this stand-in. The description must ask for B8G8R8A8
    // buffers, one sample, 2 to 16 buffers and a flip swap effect; anything else is
    // E_INVALIDARG. restrictToOutput must be null.
    virtual HRESULT CreateSwapChainForComposition(IUnknown* device, const DXGI_SWAP_CHAIN_DESC1* desc,
                                                  IDXGIOutput* restrictToOutput, IDXGISwapChain1** swapChain) = 0;
};

struct IDXGIDevice : IDXGIObject {
    using BaseInterface = IDXGIObject;
    static constexpr GUID iid{0x5A1DC108, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x08}};
    virtual HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;
};

struct IDXGIDevice1 : IDXGIDevice {
    using BaseInterface = IDXGIDevice;
    static constexpr GUID iid{0x5A1DC109, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x09}};
    // 1 to 16 frames; 0 restores the default of 3.
    virtual HRESULT SetMaximumFrameLatency(uint32_t maxLatency) = 0;
    virtual HRESULT GetMaximumFrameLatency(uint32_t* maxLatency) = 0;
};

struct IDXGIDevice2 : IDXGIDevice1 {
    using BaseInterface = IDXGIDevice1;
    static constexpr GUID iid{0x5A1DC10A, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x0A}};
};

struct IDXGIDevice3 : IDXGIDevice2 {
    using BaseInterface = IDXGIDevice2;
    static constexpr GUID iid{0x5A1DC10B, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x0B}};
    virtual HRESULT Trim() = 0;
};

struct IDXGISurface : IDXGIDeviceSubObject {
    using BaseInterface = IDXGIDeviceSubObject;
    static constexpr GUID iid{0x5A1DC10C, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x0C}};
    virtual HRESULT GetDesc(DXGI_SURFACE_DESC* desc) = 0;
};

struct IDXGISurface1 : IDXGISurface {
    using BaseInterface = IDXGISurface;
    static constexpr GUID iid{0x5A1DC10D, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x0D}};
};

struct IDXGISurface2 : IDXGISurface1 {
    using BaseInterface = IDXGISurface1;
    static constexpr GUID iid{0x5A1DC10E, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x0E}};
};

struct IDXGISwapChain : IDXGIDeviceSubObject {
    using BaseInterface = IDXGIDeviceSubObject;
    static constexpr GUID iid{0x5A1DC10F, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x0F}};
    // Shows the back buffer: the panel the swap chain is bound to shows it from now on.
    // A sync interval above 4 is DXGI_ERROR_INVALID_CALL; a removed device answers
    // DXGI_ERROR_DEVICE_REMOVED or _RESET (see above). Nothing waits for a vertical blank.
    virtual HRESULT Present(uint32_t syncInterval, uint32_t flags) = 0;
    // Buffer 0 is the back buffer (an ID3D11Texture2D that is also an IDXGISurface2).
    virtual HRESULT GetBuffer(uint32_t buffer, REFIID riid, void** surface) = 0;
    // Refused with DXGI_ERROR_INVALID_CALL while anything besides the swap chain (a view,
    // a Direct2D bitmap, a caller's reference) still holds the back buffer. count 0 and
    // DXGI_FORMAT_UNKNOWN keep the present values; a width or height of 0 is
    // DXGI_ERROR_INVALID_CALL.
    virtual HRESULT ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format,
                                  uint32_t flags) = 0;
};

struct IDXGISwapChain1 : IDXGISwapChain {
    using BaseInterface = IDXGISwapChain;
    static constexpr GUID iid{0x5A1DC110, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x10}};
    virtual HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) = 0;
    // How the buffer content is turned against the display; the compositor turns it back.
    // DXGI_MODE_ROTATION_UNSPECIFIED and values past ROTATE270 are E_INVALIDARG.
    virtual HRESULT SetRotation(DXGI_MODE_ROTATION rotation) = 0;
    virtual HRESULT GetRotation(DXGI_MODE_ROTATION* rotation) = 0;
};

struct IDXGISwapChain2 : IDXGISwapChain1 {
    using BaseInterface = IDXGISwapChain1;
    static constexpr GUID iid{0x5A1DC111, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x11}};
    // The compositor's scale from buffer pixels to panel units; recorded, not applied to
    // what sim::ReadPanel answers.
    virtual HRESULT SetMatrixTransform(const DXGI_MATRIX_3X2_F* matrix) = 0;
    virtual HRESULT GetMatrixTransform(DXGI_MATRIX_3X2_F* matrix) = 0;
};

}  // namespace plat

extern "C" {
// A factory over the adapters as they are now: the default (hardware) adapter first.
PLAT_API HRESULT CreateDXGIFactory1(REFIID riid, void** factory);
}
