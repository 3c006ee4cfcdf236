// Direct3D 11: devices over a DXGI adapter, their immediate context, 2D textures and the
// render-target and depth-stencil views over them. Textures of a B8G8R8A8 format are
// plain BGRA memory (rows of width x 4 bytes); other formats carry no pixels.
//
// Fault points (sim::SetFault): "D3D11CreateDevice.Hardware", "D3D11CreateDevice.Warp",
// "Device.CreateTexture2D", "Device.CreateRenderTargetView", "Device.CreateDepthStencilView".
#pragma once

#include <platform/DXGI.h>

namespace plat {

enum D3D_DRIVER_TYPE : uint32_t {
    D3D_DRIVER_TYPE_UNKNOWN = 0,
    D3D_DRIVER_TYPE_HARDWARE = 1,
    D3D_DRIVER_TYPE_REFERENCE = 2,
    D3D_DRIVER_TYPE_NULL = 3,
    D3D_DRIVER_TYPE_SOFTWARE = 4,
    D3D_DRIVER_TYPE_WARP = 5,
};

enum D3D_FEATURE_LEVEL : uint32_t {
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_2 = 0x9200,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xA000,
    D3D_FEATURE_LEVEL_10_1 = 0xA100,
    D3D_FEATURE_LEVEL_11_0 = 0xB000,
    D3D_FEATURE_LEVEL_11_1 = 0xB100,
};

constexpr uint32_t D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1;
constexpr uint32_t D3D11_CREATE_DEVICE_DEBUG = 0x2;
constexpr uint32_t D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;
constexpr uint32_t D3D11_SDK_VERSION = 7;

enum D3D11_USAGE : uint32_t {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

constexpr uint32_t D3D11_BIND_SHADER_RESOURCE = 0x8;
constexpr uint32_t D3D11_BIND_RENDER_TARGET = 0x20;
constexpr uint32_t D3D11_BIND_DEPTH_STENCIL = 0x40;

struct D3D11_TEXTURE2D_DESC {
    uint32_t Width;
    uint32_t Height;
    uint32_t MipLevels;
    uint32_t ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    uint32_t BindFlags;
    uint32_t CPUAccessFlags;
    uint32_t MiscFlags;
};

struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    uint32_t SysMemPitch;
    uint32_t SysMemSlicePitch;
};

enum D3D11_RTV_DIMENSION : uint32_t {
    D3D11_RTV_DIMENSION_UNKNOWN = 0,
    D3D11_RTV_DIMENSION_TEXTURE2D = 4,
};

struct D3D11_TEX2D_RTV {
    uint32_t MipSlice;
};

struct D3D11_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_RTV_DIMENSION ViewDimension;
    D3D11_TEX2D_RTV Texture2D;
};

enum D3D11_DSV_DIMENSION : uint32_t {
    D3D11_DSV_DIMENSION_UNKNOWN = 0,
    D3D11_DSV_DIMENSION_TEXTURE2D = 3,
};

struct D3D11_TEX2D_DSV {
    uint32_t MipSlice;
};

struct D3D11_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_DSV_DIMENSION ViewDimension;
    uint32_t Flags;
    D3D11_TEX2D_DSV Texture2D;
};

struct D3D11_VIEWPORT {
    float TopLeftX;
    float TopLeftY;
    float Width;
    float Height;
    float MinDepth;
    float MaxDepth;
};

struct ID3D11Device;

struct ID3D11DeviceChild : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1D3D01, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x01}};
    virtual HRESULT GetDevice(ID3D11Device** device) = 0;
};

struct ID3D11Resource : ID3D11DeviceChild {
    using BaseInterface = ID3D11DeviceChild;
    static constexpr GUID iid{0x5A1D3D02, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x02}};
};

struct ID3D11Texture2D : ID3D11Resource {
    using BaseInterface = ID3D11Resource;
    static constexpr GUID iid{0x5A1D3D03, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x03}};
    virtual HRESULT GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};

struct ID3D11View : ID3D11DeviceChild {
    using BaseInterface = ID3D11DeviceChild;
    static constexpr GUID iid{0x5A1D3D04, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x04}};
    virtual HRESULT GetResource(ID3D11Resource** resource) = 0;
};

struct ID3D11RenderTargetView : ID3D11View {
    using BaseInterface = ID3D11View;
    static constexpr GUID iid{0x5A1D3D05, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x05}};
};

struct ID3D11DepthStencilView : ID3D11View {
    using BaseInterface = ID3D11View;
    static constexpr GUID iid{0x5A1D3D06, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x06}};
};

struct ID3D11DeviceContext : ID3D11DeviceChild {
    using BaseInterface = ID3D11DeviceChild;
    static constexpr GUID iid{0x5A1D3D07, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x07}};
    // The context does not keep what it binds alive: a view released while bound is
    // unbound. count above 8 is E_INVALIDARG.
    virtual HRESULT OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views,
                                       ID3D11DepthStencilView* depthStencil) = 0;
    virtual HRESULT RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports) = 0;
    // count in: room in viewports (may be null to ask the count); out: the bound count.
    virtual HRESULT RSGetViewports(uint32_t* count, D3D11_VIEWPORT* viewports) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT ClearState() = 0;
};

struct ID3D11DeviceContext1 : ID3D11DeviceContext {
    using BaseInterface = ID3D11DeviceContext;
    static constexpr GUID iid{0x5A1D3D08, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x08}};
    // The view's content becomes undefined; a null view is E_INVALIDARG.
    virtual HRESULT DiscardView(ID3D11View* view) = 0;
};

struct ID3D11DeviceContext2 : ID3D11DeviceContext1 {
    using BaseInterface = ID3D11DeviceContext1;
    static constexpr GUID iid{0x5A1D3D09, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x09}};
};

// The device object is also the IDXGIDevice3 of its adapter.
struct ID3D11Device : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1D3D0A, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x0A}};
    // One mip level, array size 1, one sample, default usage; a size of 0 or above 16384
    // is E_INVALIDARG. initialData (B8G8R8A8 only) may be null.
    virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                    ID3D11Texture2D** texture) = 0;
    // The resource must be a texture of this device bound as render target (or depth
    // stencil); a resource of another device is E_INVALIDARG.
    virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                           ID3D11RenderTargetView** view) = 0;
    virtual HRESULT CreateDepthStencilView(ID3D11Resource* resource, const D3D11_DEPTH_STENCIL_VIEW_DESC* desc,
                                           ID3D11DepthStencilView** view) = 0;
    virtual HRESULT GetFeatureLevel(D3D_FEATURE_LEVEL* level) = 0;
    virtual HRESULT GetCreationFlags(uint32_t* flags) = 0;
    // S_OK while the device works; once lost, the reason it was lost with
    // (DXGI_ERROR_DEVICE_REMOVED, _HUNG, _RESET or _DRIVER_INTERNAL_ERROR).
    virtual HRESULT GetDeviceRemovedReason() = 0;
    virtual HRESULT GetImmediateContext(ID3D11DeviceContext** context) = 0;
};

struct ID3D11Device1 : ID3D11Device {
    using BaseInterface = ID3D11Device;
    static constexpr GUID iid{0x5A1D3D0B, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x0B}};
    virtual HRESULT GetImmediateContext1(ID3D11DeviceContext1** context) = 0;
};

struct ID3D11Device2 : ID3D11Device1 {
    using BaseInterface = ID3D11Device1;
    static constexpr GUID iid{0x5A1D3D0C, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3D, 0x0C}};
    virtual HRESULT GetImmediateContext2(ID3D11DeviceContext2** context) = 0;
};

}  // namespace plat

extern "C" {
// adapter null: the default adapter (hardware) or the WARP adapter (WARP). Each device
// made without an adapter gets a DXGI factory of its own over the adapters as they are
// now (its adapter's GetParent). Feature levels: the first requested one up to 11_1;
// none requested means 11_0 down to 9_1. The hardware and WARP devices differ only in
// their adapter. device, level and context may each be null.
PLAT_API HRESULT D3D11CreateDevice(plat::IDXGIAdapter* adapter, plat::D3D_DRIVER_TYPE driverType, void* software,
                                   uint32_t flags, const plat::D3D_FEATURE_LEVEL* featureLevels, uint32_t levelCount,
                                   uint32_t sdkVersion, plat::ID3D11Device** device, plat::D3D_FEATURE_LEVEL* level,
                                   plat::ID3D11DeviceContext** context);
}
