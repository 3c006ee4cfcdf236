// Decoded bitmap frames ("Windows.Graphics.Imaging.BitmapFrame") and their pixel data
// ("Windows.Graphics.Imaging.PixelDataProvider"). This stand-in decodes no files: the
// simulation makes frames from given bytes and sizes (sim/Graphics.h), and a decode hands
// back those bytes as they are.
//
// A decode completes on a later turn, never inside GetPixelDataAsync: on the UI thread
// when it was started there, otherwise on the platform's imaging worker thread.
//
// Fault points (sim::SetFault): "BitmapFrame.GetPixelDataAsync" (the call fails with the
// code).
#pragma once

#include <platform/Foundation.h>

namespace plat {

// Runtime class names: the one place each is spelled. Neither class is activatable.
inline constexpr char16_t kBitmapFrameClass[] = u"Windows.Graphics.Imaging.BitmapFrame";
inline constexpr char16_t kPixelDataProviderClass[] = u"Windows.Graphics.Imaging.PixelDataProvider";

enum class BitmapPixelFormat : int32_t {
    Unknown = 0,
    Rgba16 = 12,
    Rgba8 = 30,
    Gray16 = 57,
    Gray8 = 62,
    Bgra8 = 87,
};

struct IPixelDataProvider : IInspectable {
    static constexpr GUID iid{0x5A1D1F01, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x01}};
    // The decoded bytes, handed over once: an array made with CoTaskMemAlloc that the
    // caller frees with CoTaskMemFree (null when there are no bytes). Later calls fail
    // with E_ILLEGAL_METHOD_CALL.
    virtual HRESULT DetachPixelData(uint32_t* length, uint8_t** data) = 0;
};

struct IBitmapFrame : IInspectable {
    static constexpr GUID iid{0x5A1D1F02, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x02}};
    virtual HRESULT get_BitmapPixelFormat(BitmapPixelFormat* value) = 0;
    // The stored size, before the frame's orientation is applied.
    virtual HRESULT get_PixelWidth(uint32_t* value) = 0;
    virtual HRESULT get_PixelHeight(uint32_t* value) = 0;
    // The size as shown: width and height swapped for a frame stored a quarter turn off.
    virtual HRESULT get_OrientedPixelWidth(uint32_t* value) = 0;
    virtual HRESULT get_OrientedPixelHeight(uint32_t* value) = 0;
    // The pixels in the frame's own format, unconverted. A decode that fails completes
    // with status Error and its code.
    virtual HRESULT GetPixelDataAsync(IAsyncOperation<IPixelDataProvider*>** operation) = 0;
};

}  // namespace plat

PLAT_VALUE_SIG(plat::BitmapPixelFormat, 0x1201);
