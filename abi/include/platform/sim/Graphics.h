// Simulation control of the graphics stand-in: panels, the display, device faults,
// adapters, what a panel shows, and counters. Component libraries never include this.
#pragma once

#include <platform/BitmapFrame.h>
#include <platform/ComPtr.h>
#include <platform/D3D11.h>
#include <platform/DWrite.h>
#include <platform/DisplayInformation.h>
#include <platform/SwapChainPanel.h>

#include <string>
#include <string_view>
#include <vector>

namespace plat::sim {

// Names for sim::SetFault (platform/sim/Sim.h). A device-creation fault makes that
// driver type fail with the code; a Present or ResizeBuffers fault with a removal reason
// (DXGI_ERROR_DEVICE_REMOVED, _HUNG, _RESET, _DRIVER_INTERNAL_ERROR) removes the device
// with it, and the call answers as a removed device's does (platform/DXGI.h).
inline constexpr std::string_view kFaultHardwareDevice = "D3D11CreateDevice.Hardware";
inline constexpr std::string_view kFaultWarpDevice = "D3D11CreateDevice.Warp";
inline constexpr std::string_view kFaultPresent = "SwapChain.Present";
inline constexpr std::string_view kFaultResizeBuffers = "SwapChain.ResizeBuffers";
inline constexpr std::string_view kFaultCreateSwapChain = "DXGIFactory.CreateSwapChainForComposition";
inline constexpr std::string_view kFaultCreateDxgiFactory = "CreateDXGIFactory1";
inline constexpr std::string_view kFaultSetSwapChain = "SwapChainPanel.SetSwapChain";
inline constexpr std::string_view kFaultCreateImagingFactory = "CoCreateInstanceFromApp";
inline constexpr std::string_view kFaultImagingInterface = "CoCreateInstanceFromApp.Interface";
inline constexpr std::string_view kFaultImagingLock = "ImagingBitmap.Lock";
inline constexpr std::string_view kFaultPixelDataAsync = "BitmapFrame.GetPixelDataAsync";

// A new panel of the given size (device-independent pixels) and composition scale.
// Nothing is checked: negative, 0 and NaN sizes are what the tests need.
PLAT_API ComPtr<ISwapChainPanel> CreateSwapChainPanel(double width, double height, float scaleX = 1.0f,
                                                      float scaleY = 1.0f);

// Each of these changes the value on the UI thread, raises the event there (also when
// the value is unchanged) and waits; the answer is the raise's failure, if a handler
// failed, else S_OK. A panel not made by CreateSwapChainPanel is E_INVALIDARG.
PLAT_API HRESULT SetPanelSize(ISwapChainPanel* panel, double width, double height);
PLAT_API HRESULT SetCompositionScale(ISwapChainPanel* panel, float scaleX, float scaleY);
PLAT_API HRESULT SetLogicalDpi(float dpi);
PLAT_API HRESULT SetCurrentOrientation(DisplayOrientations orientation);
PLAT_API HRESULT InvalidateDisplayContents();
// No event: a display's native orientation never changes while it runs.
PLAT_API void SetNativeOrientation(DisplayOrientations orientation);
// Handlers registered on one display event ("OrientationChanged", "DpiChanged",
// "DisplayContentsInvalidated"); -1 for an unknown name.
PLAT_API int DisplayHandlerCount(std::string_view event);

// Removes every device alive now with reason (DXGI_ERROR_DEVICE_REMOVED, _HUNG, _RESET or
// _DRIVER_INTERNAL_ERROR): GetDeviceRemovedReason answers the reason from now on, Present
// and ResizeBuffers DXGI_ERROR_DEVICE_RESET for a reset and DXGI_ERROR_DEVICE_REMOVED for
// the others. Devices made later work.
PLAT_API void RemoveDevices(HRESULT reason = DXGI_ERROR_DEVICE_REMOVED);
// Replaces the default adapter by one with a new LUID. Existing devices and factories
// keep the adapters they have; new factories and devices get the new one.
PLAT_API void ChangeDefaultAdapter();
PLAT_API LUID DefaultAdapterLuid();

// The swap chain a panel is bound to, or null.
PLAT_API ComPtr<IDXGISwapChain1> BoundSwapChain(ISwapChainPanel* panel);

// BGRA pixels (the fourth byte as stored), rows of width x 4 bytes.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgra;

    // 0xAARRGGBB of pixel (x, y), which must lie inside.
    uint32_t Pixel(uint32_t x, uint32_t y) const {
        const uint8_t* p = &bgra.at((size_t(y) * width + x) * 4);
        return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

// What the panel shows: the last back buffer presented by the swap chain bound to it,
// turned back by that swap chain's rotation at the time of Present (so in the panel's
// orientation), in buffer pixels. Nothing bound or nothing presented yet: S_FALSE and
// an empty image.
PLAT_API HRESULT ReadPanel(ISwapChainPanel* panel, Image* image);
// The pixels of a B8G8R8A8 texture of this stand-in (a back buffer or one a caller made).
PLAT_API HRESULT ReadSurface(IUnknown* texture, Image* image);
// Writes an image as an opaque PNG file.
PLAT_API HRESULT SavePng(const Image& image, const std::string& path);

struct GraphicsCounters {
    int hardwareDevices = 0;  // made by D3D11CreateDevice
    int warpDevices = 0;
    int swapChains = 0;  // made by CreateSwapChainForComposition
    int bindings = 0;    // SetSwapChain calls that bound a swap chain
    int resizes = 0;     // successful ResizeBuffers
    int presents = 0;    // successful Present
    int discards = 0;    // DiscardView calls
    int trims = 0;       // IDXGIDevice3::Trim calls
};
PLAT_API GraphicsCounters Counters();

// The pixel bitmaps made from memory since ResetGraphics, in order: Direct2D's
// CreateBitmap (pitch as passed) and the imaging factory's CreateBitmapFromMemory
// (stride and buffer size as passed).
struct MadeBitmap {
    bool imaging;
    uint32_t width;
    uint32_t height;
    uint32_t pitch;
    uint64_t bytes;
};
PLAT_API std::vector<MadeBitmap> MadeBitmaps();

// Back to the start: counters 0, no made bitmaps recorded, a display of 96 DPI, portrait
// native and current, the first default adapter again. Devices alive keep their state.
PLAT_API void ResetGraphics();

// The face a text format resolved its family to (for example "Liberation Sans").
PLAT_API std::u16string ResolvedFontFamily(IDWriteTextFormat* format);

// ---- decoded bitmap frames ----

// What a frame made by CreateBitmapFrame reports and decodes to.
struct BitmapFrameDescription {
    uint32_t width = 0;  // PixelWidth and PixelHeight
    uint32_t height = 0;
    BitmapPixelFormat format = BitmapPixelFormat::Bgra8;
    bool quarterTurn = false;    // the oriented sizes are swapped
    std::vector<uint8_t> bytes;  // what a decode hands back, of any length
    HRESULT decodeError = S_OK;  // a failure code makes every decode of the frame fail with it
};
PLAT_API ComPtr<IBitmapFrame> CreateBitmapFrame(BitmapFrameDescription description);

// While held, decodes started from now on wait and complete only when released.
PLAT_API void HoldImageDecodes(bool hold);
// Releases held decodes and waits until every decode started so far has completed,
// those started on the UI thread included. Not from the UI thread.
PLAT_API void WaitForImageDecodes();

}  // namespace plat::sim
