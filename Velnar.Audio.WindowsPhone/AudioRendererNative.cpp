#include "AudioRendererNative.h"

#include "AudioRenderer.h"

#include <platform/Activation.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace Velnar::Audio {

using namespace plat;

namespace {

// The pump's longest wait for room: longer than the device takes to play its whole
// buffer, so only a device that stopped playing runs into it.
constexpr auto kRoomWait = std::chrono::milliseconds(200);

constexpr float kSampleScale = 1.0f / 32768.0f;  // 2^-15: -32768 becomes -1.0

bool IsFloat32(const WAVEFORMATEX& f) {
    if (f.wBitsPerSample != 32) return false;
    if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return true;
    if (f.wFormatTag != WAVE_FORMAT_EXTENSIBLE || f.cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX))
        return false;
    GUID sub{};
    std::memcpy(&sub, reinterpret_cast<const uint8_t*>(&f) + offsetof(WAVEFORMATEXTENSIBLE, SubFormat), sizeof sub);
    return sub == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
}

// Both copy paths write whole frames of nBlockAlign bytes: PCM passes 4-byte 16-bit
// stereo frames through unchanged, every other tag gets 32-bit floats (tag 0: nothing).
bool CopyPathFits(const WAVEFORMATEX& f, uint32_t frameSize) {
    if (f.nChannels < 2 || frameSize != f.nBlockAlign) return false;
    if (f.wFormatTag == WAVE_FORMAT_PCM) return f.wBitsPerSample == 16 && f.nChannels == 2;
    return f.wFormatTag == 0 || IsFloat32(f);
}

}  // namespace

AudioRendererNative::AudioRendererNative() : preferredFormat_{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0} {}

AudioRendererNative::~AudioRendererNative() {
    // The services before the client that made them; releasing the client ends the stream.
    renderClient_ = nullptr;
    simpleVolume_ = nullptr;
    audioClient_ = nullptr;
    owner_ = nullptr;
}

HString AudioRendererNative::GetDefaultRenderDeviceId() {
    HStringReference name(plat::kMediaDeviceClass);
    ComPtr<IMediaDeviceStatics> statics;
    ThrowIfFailed(RoGetActivationFactory(name.Get(), IMediaDeviceStatics::iid, statics.PutVoid()));
    HString id;
    ThrowIfFailed(statics->GetDefaultAudioRenderId(AudioDeviceRole::Default, id.Put()));
    return id;
}

HRESULT AudioRendererNative::Activate() {
    HString id = GetDefaultRenderDeviceId();  // raises before anything changed
    if (activationStarted_.exchange(true)) return E_ILLEGAL_METHOD_CALL;
    ComPtr<IActivateAudioInterfaceAsyncOperation> operation;  // the platform keeps its own
    HRESULT hr = ActivateAudioInterfaceAsync(WindowsGetStringRawBuffer(id.Get(), nullptr), IAudioClient2::iid, nullptr,
                                             this, operation.Put());
    if (FAILED(hr)) activationStarted_.store(false);  // no completion will come: a later call may try again
    return hr;
}

HRESULT AudioRendererNative::ActivateCompleted(IActivateAudioInterfaceAsyncOperation* operation) {
    if (!operation) return E_POINTER;
    if (completed_.exchange(true)) return E_ILLEGAL_METHOD_CALL;
    if (HRESULT hr = rt::Guard([&] { return StartStream(operation); }); FAILED(hr)) return hr;
    RaiseActivated();
    return S_OK;
}

HRESULT AudioRendererNative::StartStream(IActivateAudioInterfaceAsyncOperation* operation) {
    HRESULT activation = E_FAIL;
    ComPtr<IUnknown> activated;  // released on every path
    if (FAILED(operation->GetActivateResult(&activation, activated.Put())) || FAILED(activation) || !activated)
        return E_FAIL;
    audioClient_ = activated.As<IAudioClient2>();
    NegotiateFormat();
    ThrowIfFailed(audioClient_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_NOPERSIST, kBufferDuration,
                                           kPeriodicity, format_.load(std::memory_order_relaxed), nullptr));
    MakeRing();
    ThrowIfFailed(audioClient_->GetService(IAudioRenderClient::iid, renderClient_.PutVoid()));
    ThrowIfFailed(audioClient_->GetService(ISimpleAudioVolume::iid, simpleVolume_.PutVoid()));
    volumeReady_.store(true);
    ApplyVolume();  // a volume set before activation reaches the stream here
    ThrowIfFailed(audioClient_->Start());
    initialized_.store(1, std::memory_order_release);
    return S_OK;
}

void AudioRendererNative::NegotiateFormat() {
    WAVEFORMATEX* closest = nullptr;
    HRESULT hr = audioClient_->IsFormatSupported(AUDCLNT_SHAREMODE_SHARED, &preferredFormat_, &closest);
    std::unique_ptr<WAVEFORMATEX, FormatDeleter> match(closest);
    ThrowIfFailed(hr);
    WAVEFORMATEX* f = &preferredFormat_;
    if (hr == S_FALSE) {
        if (!match) Throw(AUDCLNT_E_UNSUPPORTED_FORMAT);
        closestMatch_ = std::move(match);
        f = closestMatch_.get();
    }
    format_.store(f, std::memory_order_release);  // the renderer's format getters read it from here on

    const uint32_t frameSize = uint32_t(f->wBitsPerSample / 8) * f->nChannels;
    const uint32_t blockBytes = f->nAvgBytesPerSec / kBlocksPerSecond;
    const uint32_t framesPerBlock = frameSize ? blockBytes / frameSize : 0;
    if (framesPerBlock == 0 || !CopyPathFits(*f, frameSize)) Throw(AUDCLNT_E_UNSUPPORTED_FORMAT);
    frameSize_ = frameSize;
    framesPerBlock_ = framesPerBlock;
    // Whole frames only, so a write that wraps at the ring end stays on a frame boundary.
    // At most 10 x (2^32 / 60) bytes.
    ringBytes_ = kBlocksInRing * blockBytes / frameSize * frameSize;
    formatTag_ = f->wFormatTag;
    channels_ = f->nChannels;
}

void AudioRendererNative::MakeRing() { ring_ = Internal::ByteRing(ringBytes_); }

HRESULT AudioRendererNative::WriteSamples(const uint8_t* bytes, uint32_t length) {
    if (initialized_.load(std::memory_order_acquire) == 0) return S_FALSE;
    if (!bytes && length) return E_POINTER;
    PushSamples(bytes, length);
    return PumpToDevice();
}

void AudioRendererNative::PushSamples(const uint8_t* bytes, uint32_t length) {
    const uint32_t inputFrames = length / kInputFrameBytes;  // an odd tail of the input is left out
    // Dropped whole unless a frame stays free: the renderer holds at most its ring less
    // one frame.
    if (ring_.Free() / frameSize_ <= inputFrames) return;
    if (formatTag_ == WAVE_FORMAT_PCM) {
        ring_.Write(bytes, inputFrames * kInputFrameBytes);
    } else if (formatTag_ != 0) {
        // The ring holds whole frames, so each part it hands out is whole frames too.
        ring_.WriteWith(inputFrames * frameSize_, [&](uint8_t* to, uint32_t done, uint32_t count) {
            ConvertToFloat(bytes + size_t(done / frameSize_) * kInputFrameBytes, count / frameSize_, to);
        });
    }
}

// Left and right as channels 1 and 2, silence in the others.
void AudioRendererNative::ConvertToFloat(const uint8_t* input, uint32_t frames, uint8_t* out) {
    const size_t silentBytes = size_t(channels_ - 2) * sizeof(float);
    for (uint32_t i = 0; i < frames; ++i, input += kInputFrameBytes, out += frameSize_) {
        int16_t left, right;
        std::memcpy(&left, input, sizeof left);
        std::memcpy(&right, input + 2, sizeof right);
        const float samples[2] = {float(left) * kSampleScale, float(right) * kSampleScale};
        std::memcpy(out, samples, sizeof samples);
        if (silentBytes) std::memset(out + sizeof samples, 0, silentBytes);
    }
}

bool AudioRendererNative::IsReadyToPlay() {
    if (ring_.Empty()) return false;
    uint32_t queued = 0;
    if (FAILED(audioClient_->GetCurrentPadding(&queued))) queued = 0;
    if (queued == 0) rebuffering_ = true;  // the device has played everything it was given
    const uint32_t frames = ring_.Size() / frameSize_;
    if (rebuffering_) {
        if (frames < 2 * framesPerBlock_) return false;
        rebuffering_ = false;
    }
    return frames > 0;
}

HRESULT AudioRendererNative::PumpToDevice() {
    if (!IsReadyToPlay()) return S_OK;
    const uint32_t blockBytes = framesPerBlock_ * frameSize_;
    while (ring_.Size() >= blockBytes) {
        uint8_t* area = nullptr;
        if (HRESULT hr = WaitForDeviceArea(&area); FAILED(hr)) return hr;
        ring_.Read(area, blockBytes);
        renderClient_->ReleaseBuffer(framesPerBlock_, 0);
    }
    return S_OK;
}

// Asks again at once while the device has too little room: its playing makes room, and
// this wait is what paces a host that writes faster than the device plays. Any other
// failure (a removed device) ends the wait at once.
HRESULT AudioRendererNative::WaitForDeviceArea(uint8_t** area) {
    std::chrono::steady_clock::time_point deadline{};
    for (;;) {
        HRESULT hr = renderClient_->GetBuffer(framesPerBlock_, area);
        if (SUCCEEDED(hr)) {
            if (*area) return S_OK;
            renderClient_->ReleaseBuffer(0, 0);
            return E_POINTER;
        }
        if (hr != AUDCLNT_E_BUFFER_TOO_LARGE) return hr;
        const auto now = std::chrono::steady_clock::now();
        if (deadline == std::chrono::steady_clock::time_point{})
            deadline = now + kRoomWait;
        else if (now >= deadline)
            return hr;
        std::this_thread::yield();
    }
}

HRESULT AudioRendererNative::GetFormat(WAVEFORMATEX** format) {
    if (!format || *format) return E_POINTER;
    *format = format_.load(std::memory_order_acquire);
    return S_OK;
}

HRESULT AudioRendererNative::GetEnabled(int32_t* enabled) { return Get(enabled, enabled_.load()); }

HRESULT AudioRendererNative::SetEnabled(int32_t enabled) {
    if (!volumeReady_.load()) return E_NOINTERFACE;
    enabled_.store(enabled);
    simpleVolume_->SetMute(enabled == 0, nullptr);
    return S_OK;
}

HRESULT AudioRendererNative::GetVolume(int32_t* percent) { return Get(percent, volumePercent_.load()); }

// Stored before the check, ready flag read after: a completion running meanwhile either
// sees the new percent or is seen here (both are sequentially consistent).
HRESULT AudioRendererNative::SetVolume(int32_t percent) {
    volumePercent_.store(percent);
    if (!volumeReady_.load()) return E_NOINTERFACE;
    simpleVolume_->SetMasterVolume(Level(percent), nullptr);  // a level above 1.0 is refused, and that is ignored
    return S_OK;
}

HRESULT AudioRendererNative::ApplyVolume() {
    if (!volumeReady_.load()) return E_NOINTERFACE;
    simpleVolume_->SetMasterVolume(Level(volumePercent_.load()), nullptr);
    simpleVolume_->SetMute(enabled_.load() == 0, nullptr);
    return S_OK;
}

HRESULT AudioRendererNative::SetOwner(AudioRenderer* owner) {
    if (owner_.Get() != owner) owner_ = owner;
    return S_OK;
}

void AudioRendererNative::RaiseActivated() noexcept {
    if (owner_) owner_->RaiseActivated();
}

}  // namespace Velnar::Audio
