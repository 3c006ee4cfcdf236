// The imaging component: its factory, bitmaps in memory and their locks, and
// CoCreateInstanceFromApp.
#include "graphics/MadeBitmaps.h"
#include "graphics/Native.h"

#include <platform/Imaging.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace plat::detail {
namespace {

// With both sides capped here, a full bitmap takes at most 16384 * 16384 * 4 = 2^30 bytes, so the
// 32-bit stride and size sums in ImagingLock cannot wrap and a side fits the int32_t fields of
// WICRect.
constexpr uint32_t kMaxImagingSize = 16384;

// All three formats take 4 bytes per pixel. Strides, row offsets and buffer checks below have that
// 4 written in, so a format of another size cannot simply be added here.
bool IsSupportedFormat(const GUID& format) {
    return format == GUID_WICPixelFormat32bppBGR || format == GUID_WICPixelFormat32bppBGRA ||
           format == GUID_WICPixelFormat32bppPBGRA;
}

// The sums are made in 64 bits because X + Width could overflow int32_t. Empty rectangles pass,
// even on the far edge: X = 10, Width = 0 is inside a bitmap 10 wide. Callers must therefore deal
// with a zero Width or Height themselves.
bool Inside(const WICRect& r, uint32_t width, uint32_t height) {
    return r.X >= 0 && r.Y >= 0 && r.Width >= 0 && r.Height >= 0 && int64_t(r.X) + r.Width <= int64_t(width) &&
           int64_t(r.Y) + r.Height <= int64_t(height);
}

// Pixels lie in rows of width * 4 bytes without padding. Size and format never change after
// construction, which is why they are read without the mutex.
class ImagingBitmap final : public rt::Object<ImagingBitmap, IWICBitmap, rt::NonAgile> {
public:
    ImagingBitmap(uint32_t width, uint32_t height, const GUID& format)
        : width_(width), height_(height), format_(format), pixels_(size_t(width) * height * 4, 0) {}

    HRESULT GetSize(uint32_t* width, uint32_t* height) override {
        if (!width || !height) return E_INVALIDARG;
        *width = width_;
        *height = height_;
        return S_OK;
    }
    HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
        if (!format) return E_INVALIDARG;
        *format = format_;
        return S_OK;
    }
    HRESULT GetResolution(double* dpiX, double* dpiY) override {
        if (!dpiX || !dpiY) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        *dpiX = dpiX_;
        *dpiY = dpiY_;
        return S_OK;
    }
    HRESULT SetResolution(double dpiX, double dpiY) override {
        // Written as negated comparisons so that NaN is refused too; dpiX <= 0 would let it
        // through.
        if (!(dpiX > 0) || !(dpiY > 0)) return E_INVALIDARG;
        std::lock_guard lock(mutex_);
        dpiX_ = dpiX;
        dpiY_ = dpiY;
        return S_OK;
    }
    HRESULT CopyPixels(const WICRect* rect, uint32_t stride, uint32_t bufferSize, uint8_t* buffer) override {
        WICRect r = rect ? *rect : WICRect{0, 0, int32_t(width_), int32_t(height_)};
        if (!buffer || !Inside(r, width_, height_)) return E_INVALIDARG;
        const uint64_t rowBytes = uint64_t(r.Width) * 4;
        // An empty rectangle succeeds before the size check, where Height - 1 would become -1 and
        // turn into a huge unsigned product.
        if (r.Height == 0 || r.Width == 0) return S_OK;
        if (stride < rowBytes) return E_INVALIDARG;
        // The last row needs only its pixels, not a whole stride: a rectangle of 3 by 2 with
        // stride 16 needs 16 * 1 + 12 = 28 bytes, not 32.
        if (uint64_t(stride) * (r.Height - 1) + rowBytes > bufferSize) return WINCODEC_ERR_INSUFFICIENTBUFFER;
        for (int32_t y = 0; y < r.Height; ++y)
            std::memcpy(buffer + size_t(y) * stride, Row(r.Y + y) + size_t(r.X) * 4, rowBytes);
        return S_OK;
    }
    HRESULT Lock(const WICRect* rect, uint32_t flags, IWICBitmapLock** lock) override;

    uint8_t* Row(int32_t y) { return pixels_.data() + size_t(y) * width_ * 4; }
    uint32_t Stride() const { return width_ * 4; }
    const GUID& Format() const { return format_; }

    // Write locks exclude every other lock; read locks only exclude a writer.
    bool Acquire(bool write) {
        // A conflicting request is refused at once rather than waited for. With two readers a
        // third is let in but a writer is not. Each success must be matched by one Leave with the
        // same write value, or the bitmap stays locked.
        std::lock_guard lock(mutex_);
        if (writer_ || (write && readers_)) return false;
        if (write)
            writer_ = true;
        else
            ++readers_;
        return true;
    }
    void Leave(bool write) {
        std::lock_guard lock(mutex_);
        if (write)
            writer_ = false;
        else
            --readers_;
    }

private:
    uint32_t width_, height_;
    GUID format_;
    std::vector<uint8_t> pixels_;
    std::mutex mutex_;  // the lock state and resolution
    bool writer_ = false;
    int readers_ = 0;
    double dpiX_ = 96.0, dpiY_ = 96.0;
};

// Stands for a claim that ImagingBitmap::Lock has already acquired; the constructor takes none
// itself. The destructor gives the claim back while bitmap_ still holds its reference, so the
// bitmap outlives its locks.
class ImagingLock final : public rt::Object<ImagingLock, IWICBitmapLock, rt::NonAgile> {
public:
    ImagingLock(ComPtr<ImagingBitmap> bitmap, WICRect rect, bool write)
        : bitmap_(std::move(bitmap)), rect_(rect), write_(write) {}
    ~ImagingLock() override { bitmap_->Leave(write_); }

    HRESULT GetSize(uint32_t* width, uint32_t* height) override {
        if (!width || !height) return E_INVALIDARG;
        *width = uint32_t(rect_.Width);
        *height = uint32_t(rect_.Height);
        return S_OK;
    }
    HRESULT GetStride(uint32_t* stride) override {
        if (!stride) return E_INVALIDARG;
        *stride = bitmap_->Stride();
        return S_OK;
    }
    // The pointer goes to the rectangle's first pixel and the size ends with its last one. For a
    // bitmap 10 wide and the rectangle {2, 1, 3, 2}, the stride is 40, the data starts at byte 40
    // + 8 = 48, and the size is 40 * 1 + 12 = 52.
    HRESULT GetDataPointer(uint32_t* size, uint8_t** data) override {
        if (!size || !data) return E_INVALIDARG;
        *size = 0;
        *data = nullptr;
        if (rect_.Width == 0 || rect_.Height == 0) return S_OK;
        *data = bitmap_->Row(rect_.Y) + size_t(rect_.X) * 4;
        *size = bitmap_->Stride() * uint32_t(rect_.Height - 1) + uint32_t(rect_.Width) * 4;
        return S_OK;
    }
    HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
        if (!format) return E_INVALIDARG;
        *format = bitmap_->Format();
        return S_OK;
    }

private:
    ComPtr<ImagingBitmap> bitmap_;
    WICRect rect_;
    bool write_;
};

HRESULT ImagingBitmap::Lock(const WICRect* rect, uint32_t flags, IWICBitmapLock** lock) {
    return NativeCall(lock, [&] {
        WICRect r = rect ? *rect : WICRect{0, 0, int32_t(width_), int32_t(height_)};
        bool write = (flags & WICBitmapLockWrite) != 0;
        // At least one of read and write must be set, and no other bit. Both together count as a
        // write lock.
        if (!Inside(r, width_, height_) || !(flags & (WICBitmapLockRead | WICBitmapLockWrite)) ||
            (flags & ~uint32_t(WICBitmapLockRead | WICBitmapLockWrite)))
            return E_INVALIDARG;
        // Comes before Acquire, so an injected failure leaves the reader and writer state
        // untouched.
        CheckFaultPoint("ImagingBitmap.Lock");
        if (!Acquire(write)) return WINCODEC_ERR_ALREADYLOCKED;
        return HandOut(rt::Make<ImagingLock>(ComPtr<ImagingBitmap>(this), r, write), lock);
    });
}

class ImagingFactory final : public rt::Object<ImagingFactory, IWICImagingFactory2, rt::NonAgile> {
public:
    HRESULT CreateBitmap(uint32_t width, uint32_t height, REFWICPixelFormatGUID format, WICBitmapCreateCacheOption,
                         IWICBitmap** bitmap) override {
        return NativeCall(bitmap, [&] {
            if (width == 0 || height == 0 || width > kMaxImagingSize || height > kMaxImagingSize) return E_INVALIDARG;
            if (!IsSupportedFormat(format)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
            return HandOut(rt::Make<ImagingBitmap>(width, height, format), bitmap);
        });
    }
    HRESULT CreateBitmapFromMemory(uint32_t width, uint32_t height, REFWICPixelFormatGUID format, uint32_t stride,
                                   uint32_t bufferSize, const uint8_t* buffer, IWICBitmap** bitmap) override {
        return NativeCall(bitmap, [&] {
            if (!buffer || width == 0 || height == 0 || width > kMaxImagingSize || height > kMaxImagingSize)
                return E_INVALIDARG;
            if (!IsSupportedFormat(format)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
            const uint64_t rowBytes = uint64_t(width) * 4;
            // Zero height was refused above, so height - 1 cannot wrap. A source 2 wide and 3 high
            // with stride 12 needs 12 * 2 + 8 = 32 bytes.
            if (stride < rowBytes || uint64_t(stride) * (height - 1) + rowBytes > bufferSize) return E_INVALIDARG;
            CheckFaultPoint("ImagingFactory.CreateBitmapFromMemory");
            auto made = rt::Make<ImagingBitmap>(width, height, format);
            // Copied row by row because the caller's stride may be larger than the bitmap's own;
            // the padding is dropped.
            for (uint32_t y = 0; y < height; ++y)
                std::memcpy(made->Row(int32_t(y)), buffer + size_t(y) * stride, rowBytes);
            // Holds the caller's stride and buffer size, which the bitmap itself does not keep.
            // Refused calls never get here, and CreateBitmap records nothing.
            RecordBitmap({true, width, height, stride, bufferSize});
            return HandOut(std::move(made), bitmap);
        });
    }
};

}  // namespace
}  // namespace plat::detail

extern "C" HRESULT CoCreateInstanceFromApp(const GUID& clsid, IUnknown* outer, uint32_t context, void* reserved,
                                           uint32_t count, plat::MULTI_QI* results) {
    using namespace plat;
    if (count == 0 || !results) return E_INVALIDARG;
    // Each entry is set to a failed state before the remaining checks, so an early return leaves
    // no stale pointer in the results.
    for (uint32_t i = 0; i < count; ++i) {
        results[i].pItf = nullptr;
        results[i].hr = E_NOINTERFACE;
    }
    if (reserved) return E_INVALIDARG;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    if (!(clsid == CLSID_WICImagingFactory2)) return REGDB_E_CLASSNOTREG;
    if (HRESULT hr = detail::CheckFault("CoCreateInstanceFromApp"); FAILED(hr)) return hr;
    return rt::Guard([&]() -> HRESULT {
        auto factory = rt::Make<detail::ImagingFactory>();
        // Asked once and applied to every entry that has an interface id, so one injected fault
        // fails all the queries together.
        const HRESULT injected = detail::CheckFault("CoCreateInstanceFromApp.Interface");
        uint32_t answered = 0;
        for (uint32_t i = 0; i < count; ++i) {
            // A missing interface id fails only its own entry; the others are still queried.
            if (!results[i].pIID) {
                results[i].hr = E_POINTER;
            } else if (FAILED(injected)) {
                results[i].hr = injected;
            } else {
                results[i].hr = factory->QueryInterface(*results[i].pIID, reinterpret_cast<void**>(&results[i].pItf));
            }
            if (SUCCEEDED(results[i].hr)) ++answered;
        }
        // This is a success code although no entry got a pointer, so a caller must look at each hr
        // and not just at the return value.
        if (FAILED(injected)) return CO_S_NOTALLINTERFACES;
        // With three interfaces asked for, three answers give S_OK, one or two give
        // CO_S_NOTALLINTERFACES, and none gives E_NOINTERFACE.
        return answered == count ? S_OK : answered ? CO_S_NOTALLINTERFACES : E_NOINTERFACE;
    });
}
