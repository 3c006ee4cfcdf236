/*
 * Supplies a video frame as a buffer of four-byte pixels, either random noise or a decoded still
 * image. A null Image selects noise, which is refilled on each request. Showing a frame starts an
 * asynchronous decode, whose completion stores image, size and buffer together under SourceLock.
 * The format event is raised after that lock is released, so its handlers do not run under it.
 */
#include "StaticsVideoSource.h"

#include <platform/Activation.h>
#include <platform/HString.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace Velnar::Video::Internal {

using namespace plat;

namespace {

struct TaskMemFree {
    void operator()(uint8_t* p) const { CoTaskMemFree(p); }
};

}  // namespace

// Reads both sides, so callers here hold SourceLock to get a matching pair; 640 by 480 gives
// 1,228,800 bytes.
uint32_t StaticsVideoSource::FrameBufferSize() const {
    return uint32_t(PixelWidth) * uint32_t(PixelHeight) * 4;  // kept within 32 bits by CompleteImage
}

ComPtr<IBuffer> StaticsVideoSource::MakeBuffer(uint32_t bytes) {
    HStringReference name(kBufferClass);
    ComPtr<IBufferFactory> factory;
    ThrowIfFailed(RoGetActivationFactory(name.Get(), IBufferFactory::iid, factory.PutVoid()));
    ComPtr<IBuffer> buffer;
    ThrowIfFailed(factory->Create(bytes, buffer.Put()));
    // A new buffer has a capacity but a length of zero; this makes all its bytes count as content.
    ThrowIfFailed(buffer->put_Length(bytes));
    return buffer;
}

// Noise is written in place, so a buffer returned earlier changes with the next request. An
// image's buffer is returned untouched.
ComPtr<IBuffer> StaticsVideoSource::FrameBuffer() {
    std::lock_guard lock(SourceLock);
    if (!PixelBuffer) PixelBuffer = MakeBuffer(FrameBufferSize());
    if (!Image) {
        uint8_t* bytes = nullptr;
        ThrowIfFailed(PixelBuffer.As<IBufferByteAccess>()->Buffer(&bytes));
        uint32_t capacity = 0;
        ThrowIfFailed(PixelBuffer->get_Capacity(&capacity));
        // The smaller size bounds the writes, and the division drops a partial pixel: 10 bytes
        // would give 2 pixels.
        const uint32_t pixels = std::min(FrameBufferSize(), capacity) / 4;
        for (uint32_t i = 0; i < pixels; ++i, bytes += 4) {
            bytes[0] = static_cast<uint8_t>(std::rand() % 256);  // blue, green, red: three draws in this order
            bytes[1] = static_cast<uint8_t>(std::rand() % 256);
            bytes[2] = static_cast<uint8_t>(std::rand() % 256);
            bytes[3] = 255;
        }
    }
    return PixelBuffer;
}

void StaticsVideoSource::ShowImage(IBitmapFrame* frame) {
    if (!frame) {
        {
            std::lock_guard lock(SourceLock);
            Image = nullptr;
            PixelWidth = kNoiseWidth;
            PixelHeight = kNoiseHeight;
            // Must follow the two assignments above, since the size is computed from them.
            PixelBuffer = MakeBuffer(FrameBufferSize());
        }
        RaiseFormatChanged();
        return;
    }
    ComPtr<IAsyncOperation<IPixelDataProvider*>> decode;
    ThrowIfFailed(frame->GetPixelDataAsync(decode.Put()));
    // The handler holds both references because the decode can outlast this call, and completion
    // still reads the frame's dimensions.
    ComPtr<StaticsVideoSource> self(this);
    ComPtr<IBitmapFrame> kept(frame);
    ThrowIfFailed(
        decode->put_Completed(rt::MakeDelegate<AsyncOperationCompletedHandler<IPixelDataProvider*>>(
                                  [self, kept](IAsyncOperation<IPixelDataProvider*>* done, AsyncStatus status) {
                                      self->CompleteImage(kept.Get(), done, status);
                                  })
                                  .Get()));
}

void StaticsVideoSource::CompleteImage(IBitmapFrame* frame, IAsyncOperation<IPixelDataProvider*>* operation,
                                       AsyncStatus status) {
    if (IsClosed() || status != AsyncStatus::Completed) return;  // nobody is told of a failed decode
    ComPtr<IPixelDataProvider> provider;
    ThrowIfFailed(operation->GetResults(provider.Put()));
    if (!provider) return;
    uint32_t length = 0;
    uint8_t* data = nullptr;
    ThrowIfFailed(provider->DetachPixelData(&length, &data));
    // Detaching hands the memory to the caller, so it is freed on every way out, including a
    // throw.
    const std::unique_ptr<uint8_t, TaskMemFree> decoded(data);

    uint32_t width = 0, height = 0;
    ThrowIfFailed(frame->get_PixelWidth(&width));
    ThrowIfFailed(frame->get_PixelHeight(&height));
    constexpr uint64_t kMaxSide = uint64_t(std::numeric_limits<int32_t>::max());
    const uint64_t bytes = uint64_t(width) * height * 4;
    // Each side can fit while the total does not: 40000 by 30000 needs 4,800,000,000 bytes and is
    // refused. The side limit also rules out sizes whose 64-bit product would wrap.
    if (width > kMaxSide || height > kMaxSide || bytes > std::numeric_limits<uint32_t>::max()) Throw(E_INVALIDARG);

    // The new buffer is made whole before anything changes. Bytes past the decoded data
    // stay zero; decoded data beyond the frame's bytes (wider channels) is cut.
    ComPtr<IBuffer> buffer = MakeBuffer(uint32_t(bytes));
    uint8_t* target = nullptr;
    ThrowIfFailed(buffer.As<IBufferByteAccess>()->Buffer(&target));
    const uint32_t copied = uint32_t(std::min<uint64_t>(length, bytes));
    if (copied) std::memcpy(target, decoded.get(), copied);
    std::memset(target + copied, 0, size_t(bytes - copied));
    {
        std::lock_guard lock(SourceLock);
        // The source may have closed during the copy; testing again before storing lets the new
        // buffer go instead of keeping it.
        if (IsClosed()) return;
        Image = ComPtr<IBitmapFrame>(frame);
        PixelWidth = int32_t(width);
        PixelHeight = int32_t(height);
        // Replacing the buffer, not overwriting it, leaves the previous one intact for whoever
        // still holds it.
        PixelBuffer = std::move(buffer);
    }
    RaiseFormatChanged();
}

void StaticsVideoSource::RaiseFormatChanged() {
    FormatChanged.Raise(static_cast<Engine::IVNVideoSource*>(this), static_cast<IInspectable*>(nullptr));
}

void StaticsVideoSource::OnClose() {
    // Waits for a noise fill in progress, so the buffer is not dropped in the middle of it.
    std::lock_guard lock(SourceLock);
    PixelBuffer = nullptr;
    Image = nullptr;
}

}  // namespace Velnar::Video::Internal
