// The imaging component: its factory (made with CoCreateInstanceFromApp) and bitmaps
// in memory of 32-bit BGR(A) pixels, with locks for direct access.
//
// Fault points (sim::SetFault): "CoCreateInstanceFromApp" (the call fails with the code),
// "CoCreateInstanceFromApp.Interface" (the call answers CO_S_NOTALLINTERFACES and each
// requested interface fails with the code), "ImagingFactory.CreateBitmapFromMemory",
// "ImagingBitmap.Lock".
#pragma once

#include <platform/Abi.h>

constexpr HRESULT CO_S_NOTALLINTERFACES = static_cast<HRESULT>(0x00080012);
constexpr HRESULT WINCODEC_ERR_VALUEOUTOFRANGE = static_cast<HRESULT>(0x88982F05);
constexpr HRESULT WINCODEC_ERR_ALREADYLOCKED = static_cast<HRESULT>(0x88982F0D);
constexpr HRESULT WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT = static_cast<HRESULT>(0x88982F80);
constexpr HRESULT WINCODEC_ERR_INSUFFICIENTBUFFER = static_cast<HRESULT>(0x88982F8C);

namespace plat {

using WICPixelFormatGUID = GUID;
using REFWICPixelFormatGUID = const GUID&;

// Bytes blue, green, red and an ignored fourth; straight alpha; premultiplied alpha.
constexpr GUID GUID_WICPixelFormat32bppBGR{
    0x5A1DEC10, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x10}};
constexpr GUID GUID_WICPixelFormat32bppBGRA{
    0x5A1DEC11, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x11}};
constexpr GUID GUID_WICPixelFormat32bppPBGRA{
    0x5A1DEC12, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x12}};

constexpr GUID CLSID_WICImagingFactory2{0x5A1DEC01, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x01}};

struct WICRect {
    int32_t X;
    int32_t Y;
    int32_t Width;
    int32_t Height;
};

enum WICBitmapLockFlags : uint32_t {
    WICBitmapLockRead = 0x1,
    WICBitmapLockWrite = 0x2,
};

enum WICBitmapCreateCacheOption : uint32_t {
    WICBitmapNoCache = 0,
    WICBitmapCacheOnDemand = 1,
    WICBitmapCacheOnLoad = 2,
};

struct IWICBitmapSource : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1DEC02, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x02}};
    virtual HRESULT GetSize(uint32_t* width, uint32_t* height) = 0;
    virtual HRESULT GetPixelFormat(WICPixelFormatGUID* format) = 0;
    virtual HRESULT GetResolution(double* dpiX, double* dpiY) = 0;
    // rect null: the whole bitmap. A rectangle outside the bitmap is E_INVALIDARG, a
    // buffer shorter than stride x (rows - 1) + row bytes WINCODEC_ERR_INSUFFICIENTBUFFER.
    virtual HRESULT CopyPixels(const WICRect* rect, uint32_t stride, uint32_t bufferSize, uint8_t* buffer) = 0;
};

// Direct access to a bitmap's pixels until the lock is released.
struct IWICBitmapLock : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1DEC03, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x03}};
    virtual HRESULT GetSize(uint32_t* width, uint32_t* height) = 0;
    virtual HRESULT GetStride(uint32_t* stride) = 0;
    // The first pixel of the locked rectangle; size covers its rows up to its last pixel.
    virtual HRESULT GetDataPointer(uint32_t* size, uint8_t** data) = 0;
    virtual HRESULT GetPixelFormat(WICPixelFormatGUID* format) = 0;
};

struct IWICBitmap : IWICBitmapSource {
    using BaseInterface = IWICBitmapSource;
    static constexpr GUID iid{0x5A1DEC04, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x04}};
    // rect null: the whole bitmap; it must lie inside the bitmap (E_INVALIDARG). Read
    // locks may overlap each other; a write lock excludes every other lock
    // (WINCODEC_ERR_ALREADYLOCKED).
    virtual HRESULT Lock(const WICRect* rect, uint32_t flags, IWICBitmapLock** lock) = 0;
    virtual HRESULT SetResolution(double dpiX, double dpiY) = 0;
};

struct IWICImagingFactory : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1DEC05, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x05}};
    // A zero-filled bitmap of one of the three 32-bit formats above.
    virtual HRESULT CreateBitmap(uint32_t width, uint32_t height, REFWICPixelFormatGUID format,
                                 WICBitmapCreateCacheOption option, IWICBitmap** bitmap) = 0;
    // The bitmap keeps its own copy (rows of width x 4 bytes). stride must be at least
    // width x 4 and bufferSize at least stride x (height - 1) + width x 4.
    virtual HRESULT CreateBitmapFromMemory(uint32_t width, uint32_t height, REFWICPixelFormatGUID format,
                                           uint32_t stride, uint32_t bufferSize, const uint8_t* buffer,
                                           IWICBitmap** bitmap) = 0;
};

struct IWICImagingFactory2 : IWICImagingFactory {
    using BaseInterface = IWICImagingFactory;
    static constexpr GUID iid{0x5A1DEC06, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEC, 0x06}};
};

constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;

struct MULTI_QI {
    const GUID* pIID;
    IUnknown* pItf;
    HRESULT hr;
};

}  // namespace plat

extern "C" {
// The only class served is CLSID_WICImagingFactory2 (others: REGDB_E_CLASSNOTREG), in
// process, without an outer object (CLASS_E_NOAGGREGATION). Each entry of results gets
// its interface or its own failure; the call answers S_OK when all succeeded,
// CO_S_NOTALLINTERFACES when some did, E_NOINTERFACE when none did.
PLAT_API HRESULT CoCreateInstanceFromApp(const GUID& clsid, IUnknown* outer, uint32_t context, void* reserved,
                                         uint32_t count, plat::MULTI_QI* results);
}
