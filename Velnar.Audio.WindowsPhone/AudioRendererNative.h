#pragma once

#include "Internal/ByteRing.h"

#include <platform/Audio.h>
#include <platform/HString.h>
#include <runtime/Object.h>

#include <atomic>
#include <memory>

namespace Velnar::Audio {

class AudioRenderer;

// The native half of AudioRenderer: a shared-mode stream on the default render device,
// a ring of ten sixtieth-second blocks between the host's writes and the device buffer,
// and the pump that moves whole blocks into it. It owns no thread: the ring and the
// rebuffering gate are touched only inside WriteSamples, which one thread at a time
// calls, once the activation completion (on a platform worker) has made the ring.
// Members answer codes of the audio engine; only Activate raises (a missing device).
class AudioRendererNative : public rt::Object<AudioRendererNative, plat::IActivateAudioInterfaceCompletionHandler> {
public:
    AudioRendererNative();

    // Virtual in this order: the native client's call table.
    ~AudioRendererNative() override;
    // Starts the activation; answers the code of ActivateAudioInterfaceAsync. At most
    // one activation is ever started (a second call fails with E_ILLEGAL_METHOD_CALL),
    // so the ring and the format are set once and stay for the object's life.
    virtual HRESULT Activate();
    // S_FALSE, keeping nothing, until the stream runs; then the whole frames of the
    // input enter the ring (or all are dropped when they don't fit) and every whole
    // block goes to the device. A pump that cannot reach the device buffer answers its
    // failure and leaves the unread data in the ring.
    virtual HRESULT WriteSamples(const uint8_t* bytes, uint32_t length);
    // The format in use itself, no copy; null before negotiation.
    virtual HRESULT GetFormat(plat::WAVEFORMATEX** format);
    virtual HRESULT GetEnabled(int32_t* enabled);
    // E_NOINTERFACE, storing nothing, until the stream's volume control exists.
    virtual HRESULT SetEnabled(int32_t enabled);
    virtual HRESULT GetVolume(int32_t* percent);
    // The percent is kept in every case and reaches the stream at activation.
    virtual HRESULT SetVolume(int32_t percent);
    virtual HRESULT ApplyVolume();
    virtual HRESULT SetOwner(AudioRenderer* owner);

    HRESULT ActivateCompleted(plat::IActivateAudioInterfaceAsyncOperation* operation) override;

    // The format in use as the completion published it; null before negotiation.
    const plat::WAVEFORMATEX* FormatInUse() const noexcept { return format_.load(std::memory_order_acquire); }

    static constexpr uint32_t kInputFrameBytes = 4;  // 16-bit stereo
    static constexpr uint32_t kBlocksInRing = 10;
    static constexpr uint32_t kBlocksPerSecond = 60;
    static constexpr plat::REFERENCE_TIME kBufferDuration = 1'666'666;  // ten blocks, 100 ns units
    static constexpr plat::REFERENCE_TIME kPeriodicity = 333'333;       // two blocks

private:
    struct FormatDeleter {
        void operator()(plat::WAVEFORMATEX* f) const noexcept { CoTaskMemFree(f); }
    };

    static plat::HString GetDefaultRenderDeviceId();
    static float Level(int32_t percent) { return static_cast<float>(percent / 100.0); }
    HRESULT StartStream(plat::IActivateAudioInterfaceAsyncOperation* operation);
    void NegotiateFormat();
    void MakeRing();
    void PushSamples(const uint8_t* bytes, uint32_t length);
    void ConvertToFloat(const uint8_t* input, uint32_t frames, uint8_t* out);
    bool IsReadyToPlay();
    HRESULT PumpToDevice();
    HRESULT WaitForDeviceArea(uint8_t** area);
    void RaiseActivated() noexcept;

    plat::WAVEFORMATEX preferredFormat_;
    std::atomic<plat::WAVEFORMATEX*> format_{nullptr};                 // published (release) by the completion
    std::unique_ptr<plat::WAVEFORMATEX, FormatDeleter> closestMatch_;  // engine-allocated
    uint32_t ringBytes_ = 0;                                           // a whole number of frames
    uint32_t frameSize_ = 0;                                           // bytes of one frame of the format in use
    bool rebuffering_ = true;                                          // playback waits until two blocks are buffered
    Internal::ByteRing ring_;                                          // whole frames of the format in use, in and out
    uint32_t framesPerBlock_ = 0;
    uint16_t formatTag_ = 0;
    uint16_t channels_ = 0;
    std::atomic<int32_t> initialized_{0};  // written last by the completion (release)
    std::atomic<int32_t> enabled_{1};
    std::atomic<int32_t> volumePercent_{100};
    plat::ComPtr<AudioRenderer> owner_;
    plat::ComPtr<plat::IAudioClient2> audioClient_;
    plat::ComPtr<plat::ISimpleAudioVolume> simpleVolume_;
    plat::ComPtr<plat::IAudioRenderClient> renderClient_;

    std::atomic<bool> activationStarted_{false};
    std::atomic<bool> completed_{false};
    std::atomic<bool> volumeReady_{false};  // simpleVolume_ is set (release) and stays
};

}  // namespace Velnar::Audio
