// The shared-mode audio engine: the default render device's id, asynchronous
// activation of an audio client on it, the client, its render client and its volume.
// Sample formats are wave format descriptions (WAVEFORMATEX, byte-packed as on disk).
//
// Fault points (plat::sim::SetFault): "MediaDevice.GetDefaultAudioRenderId",
// "ActivateAudioInterfaceAsync" (the call), "ActivateAudioInterfaceAsync.Activation"
// (the activation code the completion receives),
// "IActivateAudioInterfaceAsyncOperation.GetActivateResult", and "<interface>.<member>"
// for every member of IAudioClient (but IsOffloadCapable), IAudioRenderClient and
// ISimpleAudioVolume, say "IAudioClient.Start" or "IAudioRenderClient.GetBuffer";
// GetService checks one point for both services.
#pragma once

#include <platform/Foundation.h>

namespace plat {

// Runtime class names: the one place each is spelled.
inline constexpr char16_t kMediaDeviceClass[] = u"Windows.Media.Devices.MediaDevice";

constexpr HRESULT AUDCLNT_E_NOT_INITIALIZED = static_cast<HRESULT>(0x88890001);
constexpr HRESULT AUDCLNT_E_ALREADY_INITIALIZED = static_cast<HRESULT>(0x88890002);
constexpr HRESULT AUDCLNT_E_DEVICE_INVALIDATED = static_cast<HRESULT>(0x88890004);
constexpr HRESULT AUDCLNT_E_NOT_STOPPED = static_cast<HRESULT>(0x88890005);
constexpr HRESULT AUDCLNT_E_BUFFER_TOO_LARGE = static_cast<HRESULT>(0x88890006);
constexpr HRESULT AUDCLNT_E_OUT_OF_ORDER = static_cast<HRESULT>(0x88890007);
constexpr HRESULT AUDCLNT_E_UNSUPPORTED_FORMAT = static_cast<HRESULT>(0x88890008);
constexpr HRESULT AUDCLNT_E_INVALID_SIZE = static_cast<HRESULT>(0x88890009);
constexpr HRESULT AUDCLNT_E_BUFFER_OPERATION_PENDING = static_cast<HRESULT>(0x8889000B);
constexpr HRESULT AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED = static_cast<HRESULT>(0x8889000E);
constexpr HRESULT AUDCLNT_E_BUFFER_SIZE_ERROR = static_cast<HRESULT>(0x88890016);
using ::E_NOTFOUND;  // no device of that id (platform/Abi.h)

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// Sub-formats of WAVE_FORMAT_EXTENSIBLE.
constexpr GUID KSDATAFORMAT_SUBTYPE_PCM{0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT{
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

#pragma pack(push, 1)
// cbSize bytes of format-specific data follow the 18 bytes of the description.
struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;  // frames per second
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;  // bytes per frame
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};

// wFormatTag WAVE_FORMAT_EXTENSIBLE, cbSize 22.
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    uint16_t wValidBitsPerSample;
    uint32_t dwChannelMask;
    GUID SubFormat;
};
#pragma pack(pop)

static_assert(sizeof(WAVEFORMATEX) == 18 && sizeof(WAVEFORMATEXTENSIBLE) == 40);

enum AUDCLNT_SHAREMODE : int32_t { AUDCLNT_SHAREMODE_SHARED = 0, AUDCLNT_SHAREMODE_EXCLUSIVE = 1 };

constexpr uint32_t AUDCLNT_STREAMFLAGS_NOPERSIST = 0x00080000;
constexpr uint32_t AUDCLNT_BUFFERFLAGS_SILENT = 0x2;

using REFERENCE_TIME = int64_t;  // 100-nanosecond units

struct IAudioClient : IUnknown {
    static constexpr GUID iid{0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
    // Shared mode only; the format must be one IsFormatSupported answers S_OK for. The
    // device buffer holds at least bufferDuration; audioSessionGuid may be null.
    virtual HRESULT Initialize(AUDCLNT_SHAREMODE shareMode, uint32_t streamFlags, REFERENCE_TIME bufferDuration,
                               REFERENCE_TIME periodicity, const WAVEFORMATEX* format,
                               const GUID* audioSessionGuid) = 0;
    virtual HRESULT GetBufferSize(uint32_t* frames) = 0;
    // Frames written and not yet played.
    virtual HRESULT GetCurrentPadding(uint32_t* frames) = 0;
    // S_OK: the format is taken as it is (*closestMatch null). S_FALSE: *closestMatch is
    // the device's own format, allocated with CoTaskMemAlloc for the caller to free.
    virtual HRESULT IsFormatSupported(AUDCLNT_SHAREMODE shareMode, const WAVEFORMATEX* format,
                                      WAVEFORMATEX** closestMatch) = 0;
    // Allocated with CoTaskMemAlloc.
    virtual HRESULT GetMixFormat(WAVEFORMATEX** format) = 0;
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    // Drops what is queued; the stream must be stopped.
    virtual HRESULT Reset() = 0;
    // IAudioRenderClient or ISimpleAudioVolume of this stream; initialized streams only.
    virtual HRESULT GetService(REFIID riid, void** service) = 0;
};

struct IAudioClient2 : IAudioClient {
    using BaseInterface = IAudioClient;
    static constexpr GUID iid{0x726778CD, 0xF60A, 0x4EDA, {0x82, 0xDE, 0xE4, 0x76, 0x10, 0xCD, 0x78, 0xAA}};
    // No stream is offloaded to hardware here.
    virtual HRESULT IsOffloadCapable(int32_t category, bool* offloadCapable) = 0;
};

struct IAudioRenderClient : IUnknown {
    static constexpr GUID iid{0xF294ACFC, 0x3146, 0x4483, {0xA7, 0xBF, 0xAD, 0xDC, 0xA7, 0xC2, 0x60, 0xE2}};
    // A writable area of frames x nBlockAlign bytes, valid until ReleaseBuffer. Fails with
    // AUDCLNT_E_BUFFER_TOO_LARGE while the device buffer has less room than that.
    virtual HRESULT GetBuffer(uint32_t frames, uint8_t** data) = 0;
    // Queues the first frames of the area (at most those asked for); flags may be
    // AUDCLNT_BUFFERFLAGS_SILENT. A failing release discards the area.
    virtual HRESULT ReleaseBuffer(uint32_t frames, uint32_t flags) = 0;
};

struct ISimpleAudioVolume : IUnknown {
    static constexpr GUID iid{0x87CE5498, 0x68D6, 0x44E5, {0x92, 0x15, 0x6D, 0xA4, 0x7E, 0xF8, 0x83, 0xD8}};
    // A level outside 0.0 to 1.0 is refused with E_INVALIDARG. eventContext may be null.
    virtual HRESULT SetMasterVolume(float level, const GUID* eventContext) = 0;
    virtual HRESULT GetMasterVolume(float* level) = 0;
    virtual HRESULT SetMute(bool mute, const GUID* eventContext) = 0;
    virtual HRESULT GetMute(bool* mute) = 0;
};

struct IActivateAudioInterfaceAsyncOperation : IUnknown {
    static constexpr GUID iid{0x72A22D78, 0xCDE4, 0x431D, {0xB8, 0xCC, 0x84, 0x3A, 0x71, 0x19, 0x9B, 0x6D}};
    // The activation's own code and, when it succeeded, the activated interface.
    // E_ILLEGAL_METHOD_CALL before completion.
    virtual HRESULT GetActivateResult(HRESULT* activateResult, IUnknown** activatedInterface) = 0;
};

// Called once per activation, on a platform worker thread; what it answers is ignored.
struct IActivateAudioInterfaceCompletionHandler : IUnknown {
    static constexpr GUID iid{0x41D949AB, 0x9862, 0x444A, {0x80, 0xF6, 0xC2, 0x61, 0x33, 0x4D, 0xA5, 0xEB}};
    virtual HRESULT ActivateCompleted(IActivateAudioInterfaceAsyncOperation* operation) = 0;
};

enum class AudioDeviceRole : int32_t { Default = 0, Communications = 1 };

// Statics of "Windows.Media.Devices.MediaDevice" (asked of its activation factory).
struct IMediaDeviceStatics : IInspectable {
    static constexpr GUID iid{0xAA2D9A40, 0x909F, 0x4BBA, {0xBF, 0x8B, 0x0C, 0x0D, 0x29, 0x6F, 0x14, 0xF0}};
    virtual HRESULT GetDefaultAudioRenderId(AudioDeviceRole role, HSTRING* deviceId) = 0;
};

}  // namespace plat

// Parameters of an activation; none are taken here.
struct PROPVARIANT;

extern "C" {
// Activates riid (IAudioClient or IAudioClient2) on the device of that id. On success
// the handler is called once, later, on a worker thread, also when the caller has
// released the operation at once. activationParams must be null.
PLAT_API HRESULT ActivateAudioInterfaceAsync(const char16_t* deviceInterfacePath, REFIID riid,
                                             PROPVARIANT* activationParams,
                                             plat::IActivateAudioInterfaceCompletionHandler* completionHandler,
                                             plat::IActivateAudioInterfaceAsyncOperation** activationOperation);
}
