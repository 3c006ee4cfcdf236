#pragma once

#include "AudioRendererNative.h"

#include <Velnar/Audio/AudioInterfaces.h>
#include <runtime/Events.h>
#include <runtime/Factories.h>

namespace Velnar::Audio {

// "Velnar.Audio.AudioRenderer": the host's audio output. The renderer and its native
// client hold each other until Close releases the client. WriteSamples is to be called
// by one thread at a time; no member takes a lock beyond the event source's.
class AudioRenderer final : public rt::Object<AudioRenderer, IAudioRendererPublicNonVirtuals,
                                              IAudioRendererProtectedNonVirtuals, plat::IClosable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Audio.AudioRenderer";
    using Factory = rt::StaticsFactory<AudioRenderer, IAudioRendererStatics>;

    AudioRenderer();

    HRESULT get_FormatTag(int32_t* value) override {
        return Call(value, [] { return int32_t(plat::WAVE_FORMAT_PCM); });
    }
    HRESULT get_Channels(int32_t* value) override {
        return Call(value, [&] { return Channels(); });
    }
    HRESULT get_SampleRate(int32_t* value) override {
        return Call(value, [&] { return SampleRate(); });
    }
    HRESULT get_BlockAlign(int32_t* value) override {
        return Call(value, [&] { return BlockAlign(); });
    }
    HRESULT get_BitsPerSample(int32_t* value) override {
        return Call(value, [] { return int32_t(16); });
    }
    HRESULT get_Volume(int32_t* value) override {
        return Call(value, [&] { return Volume(); });
    }
    HRESULT put_Volume(int32_t value) override {
        return Call([&] { native_->SetVolume(value); });
    }
    HRESULT get_IsEnabled(bool* value) override {
        return Call(value, [&] { return IsEnabled(); });
    }
    HRESULT put_IsEnabled(bool value) override {
        return Call([&] { native_->SetEnabled(value ? 1 : 0); });  // ignored until the stream runs
    }
    HRESULT add_Activated(ActivatedHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] { return activated_.Add(handler); });
    }
    HRESULT remove_Activated(EventRegistrationToken token) override {
        return Call([&] { activated_.Remove(token); });
    }
    HRESULT Activate(bool* started) override {
        return Call(started, [&] { return SUCCEEDED(native_->Activate()); });
    }
    HRESULT WriteSamples(plat::IBuffer* buffer, bool* written) override {
        return Call(written, [&] { return Write(buffer); });
    }

    // Called by the native client's completion on the platform worker thread. A failing
    // handler ends the raise and stays here: the worker has no one to report it to.
    void RaiseActivated() noexcept;

    void OnClose() override { native_ = nullptr; }

private:
    int32_t Channels() const;
    int32_t SampleRate() const;
    int32_t BlockAlign() const;
    int32_t Volume() const;
    bool IsEnabled() const;
    bool Write(plat::IBuffer* buffer);

    rt::EventSource<ActivatedHandler> activated_{this};
    plat::ComPtr<AudioRendererNative> native_;
};

}  // namespace Velnar::Audio
