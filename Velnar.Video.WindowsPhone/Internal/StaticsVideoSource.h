// "Velnar.Video.Internal.StaticsVideoSource": a frame producer without a machine. It
// offers 256 x 240 pixels of noise, refilled at every FrameBuffer read, or, after
// SetImage, the decoded pixels of a bitmap frame at the frame's size.
#pragma once

#include <Velnar/Engine/Contracts.h>
#include <Velnar/Engine/Producers.h>
#include <Velnar/Video/VideoInterfaces.h>

#include <platform/BitmapFrame.h>
#include <runtime/Events.h>
#include <runtime/Factories.h>

#include <atomic>
#include <mutex>

namespace Velnar::Video::Internal {

class StaticsVideoSource
    : public rt::Object<StaticsVideoSource, IStaticsVideoSourcePublicNonVirtuals, IStaticsVideoSourceProtectedVirtuals,
                        plat::IClosable, Engine::VideoSourceProducer<StaticsVideoSource>> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Video.Internal.StaticsVideoSource";
    using Factory = rt::PlainFactory<StaticsVideoSource>;

    HRESULT SetImage(plat::IBitmapFrame* frame) override {
        return Call([&] { ShowImage(frame); });
    }

    void OnClose() override;

protected:
    // FormatChanged with this source as sender and no argument. Never raised under
    // SourceLock: a handler reads FrameBuffer on the same thread, which enters it.
    virtual void RaiseFormatChanged();
    // Width x Height x 4.
    virtual uint32_t FrameBufferSize() const;

private:
    friend class Engine::VideoSourceProducer<StaticsVideoSource>;

    static constexpr int32_t kNoiseWidth = 256;
    static constexpr int32_t kNoiseHeight = 240;

    int32_t Width() const { return PixelWidth; }
    int32_t Height() const { return PixelHeight; }
    plat::ComPtr<plat::IBuffer> FrameBuffer();
    auto& VideoFormatChanged() { return FormatChanged; }

    void ShowImage(plat::IBitmapFrame* frame);
    void CompleteImage(plat::IBitmapFrame* frame, plat::IAsyncOperation<plat::IPixelDataProvider*>* operation,
                       plat::AsyncStatus status);
    static plat::ComPtr<plat::IBuffer> MakeBuffer(uint32_t bytes);

    rt::EventSource<Engine::VideoFormatChangedHandler> FormatChanged{this};
    std::atomic<int32_t> PixelWidth{kNoiseWidth};  // read without SourceLock
    std::atomic<int32_t> PixelHeight{kNoiseHeight};
    std::mutex SourceLock;  // Image and PixelBuffer, and the sizes as they change
    plat::ComPtr<plat::IBitmapFrame> Image;
    plat::ComPtr<plat::IBuffer> PixelBuffer;
};

}  // namespace Velnar::Video::Internal
