#pragma once

#include <Velnar/Audio/AudioInterfaces.h>
#include <Velnar/Engine/Contracts.h>
#include <runtime/Events.h>
#include <runtime/Factories.h>

namespace Velnar::Audio::Internal {

// "Velnar.Audio.Internal.WhiteNoiseAudioSource": a test signal of pseudo-random 16-bit
// samples, the same value in every channel of a frame. No lock: SampleBuffer and
// SetFormat are to be called by one thread at a time, and SampleBuffer refills the one
// buffer it returns.
class WhiteNoiseAudioSource
    : public rt::RuntimeClass<WhiteNoiseAudioSource, Engine::IVNAudioSource, IWhiteNoiseAudioSourceProtectedVirtuals,
                              plat::IClosable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Audio.Internal.WhiteNoiseAudioSource";
    using Factory = rt::StaticsFactory<WhiteNoiseAudioSource, IWhiteNoiseAudioSourceStatics>;

    WhiteNoiseAudioSource();

    HRESULT get_FormatTag(int32_t* value) override {
        return Call(value, [&] { return int32_t(format_.formatTag); });
    }
    HRESULT get_Channels(int32_t* value) override {
        return Call(value, [&] { return int32_t(format_.channels); });
    }
    HRESULT get_SampleRate(int32_t* value) override {
        return Call(value, [&] { return static_cast<int32_t>(format_.samplesPerSec); });
    }
    HRESULT get_BlockAlign(int32_t* value) override {
        return Call(value, [&] { return int32_t(format_.blockAlign); });
    }
    HRESULT get_BitsPerSample(int32_t* value) override {
        return Call(value, [&] { return int32_t(format_.bitsPerSample); });
    }
    HRESULT get_SampleBuffer(plat::IBuffer** value) override {
        return Call(value, [&] { return SampleBuffer(); });
    }
    HRESULT add_FormatChanged(Engine::AudioFormatChangedHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] { return formatChanged_.Add(handler); });
    }
    HRESULT remove_FormatChanged(EventRegistrationToken token) override {
        return Call([&] { formatChanged_.Remove(token); });
    }
    HRESULT SetFormat(int32_t formatTag, int32_t channels, int32_t sampleRate, int32_t bitsPerSample,
                      int32_t blockAlign, bool* accepted) override {
        return Call(accepted, [&] { return SetFormat(formatTag, channels, sampleRate, bitsPerSample, blockAlign); });
    }

    void OnClose() { samples_ = nullptr; }

protected:
    // Nothing in the system calls it.
    virtual void RaiseFormatChanged(Engine::IVNAudioSource* sender, IInspectable* args) {
        formatChanged_.Raise(sender, args);
    }

private:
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
    bool SetFormat(int32_t formatTag, int32_t channels, int32_t sampleRate, int32_t bitsPerSample, int32_t blockAlign);
    static plat::ComPtr<plat::IBuffer> MakeBuffer(uint32_t bytes);

    rt::EventSource<Engine::AudioFormatChangedHandler> formatChanged_{this};
    Format format_{1, 2, 48000, 192000, 4, 16};
    plat::ComPtr<plat::IBuffer> samples_;
};

}  // namespace Velnar::Audio::Internal
