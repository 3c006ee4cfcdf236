// Interfaces of the audio component's classes: "Velnar.Audio.AudioRenderer" and
// "Velnar.Audio.Internal.WhiteNoiseAudioSource". Member order is the call-table order.
#pragma once

#include <Velnar/Engine/Contracts.h>

#include <platform/Foundation.h>
#include <platform/Streams.h>

namespace Velnar::Audio {

// Sender the renderer, no arguments; raised on the platform worker thread that
// completed the activation.
using ActivatedHandler = plat::TypedEventHandler<IInspectable*, IInspectable*>;

struct IAudioRendererPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x6B2E4F01, 0x91A3, 0x4C5D, {0xA7, 0x3E, 0x20, 0x5C, 0x8D, 0x14, 0xE6, 0x01}};
    // The blocks to pass: always PCM (1), 16 bits per sample; the rest from the device
    // format in use (channels at most 2), 0 until one was negotiated.
    virtual HRESULT get_FormatTag(int32_t* value) = 0;
    virtual HRESULT get_Channels(int32_t* value) = 0;
    virtual HRESULT get_SampleRate(int32_t* value) = 0;
    virtual HRESULT get_BlockAlign(int32_t* value) = 0;
    virtual HRESULT get_BitsPerSample(int32_t* value) = 0;
    virtual HRESULT get_Volume(int32_t* value) = 0;  // percent
    virtual HRESULT put_Volume(int32_t value) = 0;
    virtual HRESULT get_IsEnabled(bool* value) = 0;
    virtual HRESULT put_IsEnabled(bool value) = 0;
    virtual HRESULT add_Activated(ActivatedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_Activated(EventRegistrationToken token) = 0;
    virtual HRESULT Activate(bool* started) = 0;
    // Sample blocks of 16-bit stereo frames; true also when the block was dropped.
    virtual HRESULT WriteSamples(plat::IBuffer* buffer, bool* written) = 0;
};

struct IAudioRendererProtectedNonVirtuals : IInspectable {
    static constexpr GUID iid{0x6B2E4F02, 0x91A3, 0x4C5D, {0xA7, 0x3E, 0x20, 0x5C, 0x8D, 0x14, 0xE6, 0x02}};
};

struct IAudioRendererStatics : IInspectable {
    static constexpr GUID iid{0x6B2E4F03, 0x91A3, 0x4C5D, {0xA7, 0x3E, 0x20, 0x5C, 0x8D, 0x14, 0xE6, 0x03}};
    using InstanceType = IAudioRendererPublicNonVirtuals;
    virtual HRESULT get_Instance(IAudioRendererPublicNonVirtuals** value) = 0;
};

namespace Internal {

// The white-noise source's default interface is Velnar::Engine::IVNAudioSource.
struct IWhiteNoiseAudioSourceProtectedVirtuals : IInspectable {
    static constexpr GUID iid{0x6B2E4F11, 0x91A3, 0x4C5D, {0xA7, 0x3E, 0x20, 0x5C, 0x8D, 0x14, 0xE6, 0x11}};
};

struct IWhiteNoiseAudioSourceStatics : IInspectable {
    static constexpr GUID iid{0x6B2E4F12, 0x91A3, 0x4C5D, {0xA7, 0x3E, 0x20, 0x5C, 0x8D, 0x14, 0xE6, 0x12}};
    using InstanceType = Velnar::Engine::IVNAudioSource;
    virtual HRESULT get_Instance(Velnar::Engine::IVNAudioSource** value) = 0;
};

}  // namespace Internal
}  // namespace Velnar::Audio
