// Simulation control of the audio engine: one default render device whose mix format
// the test chooses, streams that play their device buffer on a clock (stepped by the
// test, or real time for the demo), the record of everything played, and device faults.
// Component libraries never include this header.
#pragma once

#include <platform/Audio.h>

#include <cstdint>
#include <vector>

namespace plat::sim {

// What GetDefaultAudioRenderId answers.
inline constexpr char16_t kDefaultAudioRenderId[] = u"\\\\?\\SWD#MMDEVAPI#{0.0.0.00000000}.{velnar-sim-render}";

// Back to the start: mix format 16-bit stereo PCM at 48000 Hz, empty record, stepped
// clock, device present, activations not held, record kept. Live streams stay.
PLAT_API void ResetAudio();

// The device's mix format: what IsFormatSupported offers as closest match and the only
// format Initialize takes. 18 + cbSize bytes are copied. Empties the record.
PLAT_API void SetAudioMixFormat(const WAVEFORMATEX& format);

inline WAVEFORMATEXTENSIBLE AudioFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    WAVEFORMATEXTENSIBLE f{};
    f.Format.wFormatTag = tag;
    f.Format.nChannels = channels;
    f.Format.nSamplesPerSec = rate;
    f.Format.nBlockAlign = static_cast<uint16_t>(bits / 8 * channels);
    f.Format.nAvgBytesPerSec = rate * f.Format.nBlockAlign;
    f.Format.wBitsPerSample = bits;
    return f;
}
inline WAVEFORMATEXTENSIBLE PcmFormat(uint16_t channels, uint32_t rate) {
    return AudioFormat(WAVE_FORMAT_PCM, channels, rate, 16);
}
inline WAVEFORMATEXTENSIBLE FloatFormat(uint16_t channels, uint32_t rate) {
    return AudioFormat(WAVE_FORMAT_IEEE_FLOAT, channels, rate, 32);
}
inline WAVEFORMATEXTENSIBLE ExtensibleFormat(uint16_t channels, uint32_t rate, uint16_t bits, const GUID& subFormat) {
    WAVEFORMATEXTENSIBLE f = AudioFormat(WAVE_FORMAT_EXTENSIBLE, channels, rate, bits);
    f.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    f.wValidBitsPerSample = bits;
    f.SubFormat = subFormat;
    return f;
}

// While held, activations started by ActivateAudioInterfaceAsync wait before calling
// their handler.
PLAT_API void HoldAudioActivations(bool hold);
// Ends the hold and waits until every activation started so far has called its
// handler; answers what the last handler returned (S_OK when there was none).
PLAT_API HRESULT WaitForAudioActivations();

// Stepped clock: each started stream plays up to frames queued frames; what it lacks
// counts as underrun.
PLAT_API void PlayAudioFrames(uint32_t frames);
// Each started stream plays everything queued.
PLAT_API void DrainAudio();
// Real time: a platform thread plays started streams at their sample rate. Turning it
// off stops that thread.
PLAT_API void SetAudioClockRealTime(bool realTime);
// On the stepped clock, a GetBuffer that finds too little room in a started stream fails
// and meanwhile plays the frames missing (time passes while its caller waits), so a
// waiting client never hangs a test. A stalled device does not.
PLAT_API void SetAudioDeviceStalled(bool stalled);
// The device is gone for good: every stream call fails with AUDCLNT_E_DEVICE_INVALIDATED
// and nothing plays. ResetAudio brings a new device.
PLAT_API void RemoveAudioDevice();

// The record: every frame played, in order, bytes as the stream wrote them (the mix
// format). Not keeping it lets a long run play without growing.
PLAT_API void KeepAudioRecord(bool keep);
PLAT_API std::vector<uint8_t> AudioPlayed();
PLAT_API uint64_t AudioUnderrunFrames();

struct AudioStreamState {
    bool live;  // false: no stream exists, and the rest is zero
    bool initialized;
    bool started;
    int32_t shareMode;
    uint32_t streamFlags;
    REFERENCE_TIME bufferDuration;
    REFERENCE_TIME periodicity;
    uint32_t bufferFrames;
    uint32_t queuedFrames;
    uint64_t framesWritten;  // released by the render client, in total
    float volume;
    bool muted;
};
// The newest live stream (a stream lives while its client or one of its services does).
PLAT_API AudioStreamState AudioStream();
PLAT_API int AudioStreamCount();

// Writes the record as a RIFF WAVE file in the mix format; E_FAIL when the file cannot
// be written.
PLAT_API HRESULT WriteAudioWav(const char* path);

}  // namespace plat::sim
