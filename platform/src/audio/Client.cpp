// The audio client of a stream and its two services: render client and volume.
#include "Device.h"

#include "core/Faults.h"

#include <runtime/Object.h>

#include <algorithm>
#include <cstring>

namespace plat::detail::audio {
namespace {

using StreamRef = std::shared_ptr<Stream>;

struct DeviceCall {
    Device& device;
    std::unique_lock<std::mutex> lock;
};

// A call on a stream, inside the member's boundary: its fault point first, then the
// device lock, held for as long as the answer lives; a removed device fails the call.
DeviceCall OnDevice(std::string_view call) {
    FaultPoint(call);
    Device& d = TheDevice();
    std::unique_lock lock(d.mutex);
    if (d.removed) Throw(AUDCLNT_E_DEVICE_INVALIDATED);
    return {d, std::move(lock)};
}

class RenderClient final : public rt::Object<RenderClient, IAudioRenderClient> {
public:
    explicit RenderClient(StreamRef s) : s_(std::move(s)) {}

    HRESULT GetBuffer(uint32_t frames, uint8_t** data) override {
        return Call([&]() -> HRESULT {
            rt::CheckOut(data);
            const auto on = OnDevice("IAudioRenderClient.GetBuffer");
            Stream& s = *s_;
            if (!s.initialized) Throw(AUDCLNT_E_NOT_INITIALIZED);
            if (s.held) Throw(AUDCLNT_E_OUT_OF_ORDER);
            if (frames > s.capacity - s.queued) {
                if (s.started && !on.device.stalled && !on.device.RealTime() && frames <= s.capacity)
                    on.device.Play(s, frames - (s.capacity - s.queued), true);
                return AUDCLNT_E_BUFFER_TOO_LARGE;  // answered, not thrown: a renderer polls this way for room
            }
            s.held = true;
            s.heldFrames = frames;
            *data = frames ? s.staging.data() : nullptr;
            return S_OK;
        });
    }

    HRESULT ReleaseBuffer(uint32_t frames, uint32_t flags) override {
        return Call([&] {
            // Counted first, answered once the hold has ended: a failed release still ends it.
            const HRESULT fault = rt::Guard([] { FaultPoint("IAudioRenderClient.ReleaseBuffer"); });
            Device& d = TheDevice();
            std::lock_guard lock(d.mutex);
            Stream& s = *s_;
            if (!s.held) Throw(AUDCLNT_E_OUT_OF_ORDER);
            s.held = false;
            ThrowIfFailed(fault);
            if (d.removed) Throw(AUDCLNT_E_DEVICE_INVALIDATED);
            if (frames > s.heldFrames) Throw(AUDCLNT_E_INVALID_SIZE);
            if (flags & AUDCLNT_BUFFERFLAGS_SILENT) std::memset(s.staging.data(), 0, size_t(frames) * s.frameBytes);
            uint32_t at = (s.readFrame + s.queued) % s.capacity;
            uint32_t first = std::min(frames, s.capacity - at);
            std::memcpy(s.buffer.data() + size_t(at) * s.frameBytes, s.staging.data(), size_t(first) * s.frameBytes);
            std::memcpy(s.buffer.data(), s.staging.data() + size_t(first) * s.frameBytes,
                        size_t(frames - first) * s.frameBytes);
            s.queued += frames;
            s.framesWritten += frames;
        });
    }

private:
    StreamRef s_;
};

class SimpleVolume final : public rt::Object<SimpleVolume, ISimpleAudioVolume> {
public:
    explicit SimpleVolume(StreamRef s) : s_(std::move(s)) {}

    HRESULT SetMasterVolume(float level, const GUID*) override {
        return Call([&] {
            const auto on = OnDevice("ISimpleAudioVolume.SetMasterVolume");
            if (!(level >= 0.0f && level <= 1.0f)) Throw(E_INVALIDARG);  // NaN too
            s_->volume = level;
        });
    }
    HRESULT GetMasterVolume(float* level) override {
        return Call(level, [&] {
            const auto on = OnDevice("ISimpleAudioVolume.GetMasterVolume");
            return s_->volume;
        });
    }
    HRESULT SetMute(bool mute, const GUID*) override {
        return Call([&] {
            const auto on = OnDevice("ISimpleAudioVolume.SetMute");
            s_->muted = mute;
        });
    }
    HRESULT GetMute(bool* mute) override {
        return Call(mute, [&] {
            const auto on = OnDevice("ISimpleAudioVolume.GetMute");
            return s_->muted;
        });
    }

private:
    StreamRef s_;
};

// The longest device buffer a stream may ask for.
constexpr REFERENCE_TIME kMaxBufferDuration = 20'000'000;  // two seconds
// A stream asking for no particular duration gets one period.
constexpr REFERENCE_TIME kDefaultPeriod = 100'000;  // 10 ms

class AudioClient final : public rt::Object<AudioClient, IAudioClient2> {
public:
    AudioClient() : s_(std::make_shared<Stream>()) {}

    HRESULT Initialize(AUDCLNT_SHAREMODE shareMode, uint32_t streamFlags, REFERENCE_TIME bufferDuration,
                       REFERENCE_TIME periodicity, const WAVEFORMATEX* format, const GUID*) override {
        return Call([&] {
            if (!format) Throw(E_POINTER);
            const auto on = OnDevice("IAudioClient.Initialize");
            Stream& s = *s_;
            if (s.initialized) Throw(AUDCLNT_E_ALREADY_INITIALIZED);
            if (shareMode != AUDCLNT_SHAREMODE_SHARED) Throw(AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED);
            if (bufferDuration < 0 || periodicity < 0) Throw(E_INVALIDARG);
            if (bufferDuration > kMaxBufferDuration) Throw(AUDCLNT_E_BUFFER_SIZE_ERROR);
            if (!SameFormat(*format, on.device.mixFormat) || format->nBlockAlign == 0 || format->nSamplesPerSec == 0)
                Throw(AUDCLNT_E_UNSUPPORTED_FORMAT);
            REFERENCE_TIME duration = bufferDuration ? bufferDuration : kDefaultPeriod;
            // At least the duration asked for: rounded up to whole frames.
            uint64_t frames = (uint64_t(duration) * format->nSamplesPerSec + 9'999'999) / 10'000'000;
            size_t bytes = size_t(frames) * format->nBlockAlign;
            s.buffer.assign(bytes, 0);
            s.staging.assign(bytes, 0);
            s.capacity = static_cast<uint32_t>(frames);
            s.format = CopyFormat(*format);
            s.frameBytes = format->nBlockAlign;
            s.rate = format->nSamplesPerSec;
            s.shareMode = shareMode;
            s.streamFlags = streamFlags;
            s.bufferDuration = bufferDuration;
            s.periodicity = periodicity;
            s.initialized = true;
        });
    }

    HRESULT GetBufferSize(uint32_t* frames) override {
        return Call(frames, [&] {
            const auto on = OnDevice("IAudioClient.GetBufferSize");
            if (!s_->initialized) Throw(AUDCLNT_E_NOT_INITIALIZED);
            return s_->capacity;
        });
    }

    HRESULT GetCurrentPadding(uint32_t* frames) override {
        return Call(frames, [&] {
            const auto on = OnDevice("IAudioClient.GetCurrentPadding");
            if (!s_->initialized) Throw(AUDCLNT_E_NOT_INITIALIZED);
            return s_->queued;
        });
    }

    HRESULT IsFormatSupported(AUDCLNT_SHAREMODE shareMode, const WAVEFORMATEX* format,
                              WAVEFORMATEX** closestMatch) override {
        return Call([&]() -> HRESULT {
            if (closestMatch) *closestMatch = nullptr;  // needed in shared mode only
            if (!format || (shareMode == AUDCLNT_SHAREMODE_SHARED && !closestMatch)) Throw(E_POINTER);
            const auto on = OnDevice("IAudioClient.IsFormatSupported");
            if (SameFormat(*format, on.device.mixFormat)) return S_OK;
            if (shareMode != AUDCLNT_SHAREMODE_SHARED) Throw(AUDCLNT_E_UNSUPPORTED_FORMAT);
            *closestMatch = AllocateFormat(on.device.mixFormat);
            if (!*closestMatch) Throw(E_OUTOFMEMORY);
            return S_FALSE;
        });
    }

    HRESULT GetMixFormat(WAVEFORMATEX** format) override {
        return Call(format, [&] {
            const auto on = OnDevice("IAudioClient.GetMixFormat");
            WAVEFORMATEX* mix = AllocateFormat(on.device.mixFormat);
            if (!mix) Throw(E_OUTOFMEMORY);
            return mix;
        });
    }

    HRESULT Start() override {
        return Call([&] {
            const auto on = OnDevice("IAudioClient.Start");
            if (!s_->initialized) Throw(AUDCLNT_E_NOT_INITIALIZED);
            if (s_->started) Throw(AUDCLNT_E_NOT_STOPPED);
            s_->started = true;
        });
    }

    HRESULT Stop() override {
        return Call([&]() -> HRESULT {
            const auto on = OnDevice("IAudioClient.Stop");
            if (!s_->initialized) Throw(AUDCLNT_E_NOT_INITIALIZED);
            if (!s_->started) return S_FALSE;
            s_->started = false;
            return S_OK;
        });
    }

    HRESULT Reset() override {
        return Call([&] {
            const auto on = OnDevice("IAudioClient.Reset");
            if (!s_->initialized) Throw(AUDCLNT_E_NOT_INITIALIZED);
            if (s_->started) Throw(AUDCLNT_E_NOT_STOPPED);
            if (s_->held) Throw(AUDCLNT_E_BUFFER_OPERATION_PENDING);
            s_->queued = 0;
            s_->readFrame = 0;
        });
    }

    HRESULT GetService(REFIID riid, void** service) override {
        return Call([&] {
            rt::CheckOut(service);
            const auto on = OnDevice("IAudioClient.GetService");
            if (!s_->initialized) Throw(AUDCLNT_E_NOT_INITIALIZED);
            if (riid == IAudioRenderClient::iid)
                *service = static_cast<IAudioRenderClient*>(rt::Make<RenderClient>(s_).Detach());
            else if (riid == ISimpleAudioVolume::iid)
                *service = static_cast<ISimpleAudioVolume*>(rt::Make<SimpleVolume>(s_).Detach());
            else
                Throw(E_NOINTERFACE);
        });
    }

    HRESULT IsOffloadCapable(int32_t, bool* offloadCapable) override { return Get(offloadCapable, false); }

private:
    StreamRef s_;
};

}  // namespace

ComPtr<IUnknown> MakeAudioClient() {
    auto client = rt::Make<AudioClient>();
    return ComPtr<IUnknown>(client->Identity());
}

}  // namespace plat::detail::audio
