#pragma once

#include <Velnar/Audio/AudioInterfaces.h>
#include <Velnar/Engine/Contracts.h>
#include <Velnar/Engine/Producers.h>
#include <runtime/Events.h>
#include <runtime/Factories.h>

namespace Velnar::Audio::Internal {

// "Velnar.Audio.Internal.WhiteNoiseAudioSource": a test signal of pseudo-random 16-bit
// samples, the same value in every channel of a frame. No lock: SampleBuffer and
// SetFormat are to be called by one thread at a time, and SampleBuffer refills the one
// buffer it returns.
class WhiteNoiseAudioSource
    : public rt::Object<WhiteNoiseAudioSource, Engine::AudioSourceProducer<WhiteNoiseAudioSource>,
                        IWhiteNoiseAudioSourceProtectedVirtuals, plat::IClosable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Audio.Internal.WhiteNoiseAudioSource";
    using Factory = rt::StaticsFactory<WhiteNoiseAudioSource, IWhiteNoiseAudioSourceStatics>;

    WhiteNoiseAudioSource();

    void OnClose() override { samples_ = nullptr; }

protected:
    // Nothing in the system calls it.
    virtual void RaiseFormatChanged(Engine::IVNAudioSource* sender, IInspectable* args) {
        formatChanged_.Raise(sender, args);
    }

private:
    friend class Engine::AudioSourceProducer<WhiteNoiseAudioSource>;

    int32_t FormatTag() const { return format_.formatTag; }
    int32_t Channels() const { return format_.channels; }
    int32_t SampleRate() const { return static_cast<int32_t>(format_.samplesPerSec); }
    int32_t BlockAlign() const { return format_.blockAlign; }
    int32_t BitsPerSample() const { return format_.bitsPerSample; }
    auto& AudioFormatChanged() { return formatChanged_; }

    // The fields of a wave format description.
    struct Format {
        uint16_t formatTag;
        uint16_t channels;
        uint32_t samplesPerSec;
        uint32_t avgBytesPerSec;
        uint16_t blockAlign;
        uint16_t bitsPerSample;
    };

    plat::ComPtr<plat::IBuffer> SampleBuffer();
    bool AcceptFormat(int32_t formatTag, int32_t channels, int32_t sampleRate, int32_t bitsPerSample,
                      int32_t blockAlign);
    static plat::ComPtr<plat::IBuffer> MakeBuffer(uint32_t bytes);

    rt::EventSource<Engine::AudioFormatChangedHandler> formatChanged_{this};
    Format format_{1, 2, 48000, 192000, 4, 16};
    plat::ComPtr<plat::IBuffer> samples_;
};

}  // namespace Velnar::Audio::Internal
