// The audio client of a stream and its two services: render client and volume.
#include "Device.h"

#include "core/Faults.h"

#include <runtime/Object.h>

#include <algorithm>
#include <cstring>

namespace plat::detail::audio {
namespace {

using StreamRef = std::shared_ptr<Stream>;

// A call on a stream, as the member's boundary: its fault point first, then the device
// lock, held while body(device) runs; a removed device answers before the body.
template <class F>
HRESULT OnDevice(std::string_view call, F&& body) noexcept {
    // The lambda spells out its return type because its early returns and the body's may differ in
    // type. The body runs with d.mutex held, and std::mutex is not recursive, so a body must not
    // create a Stream or drop the last reference to one: both the constructor and the destructor
    // of Stream take the same lock.
    return rt::Guard([&]() -> HRESULT {
        // Reached before the lock and before the removed check, so an injected failure wins over
        // AUDCLNT_E_DEVICE_INVALIDATED.
        FaultPoint(call);
        Device& d = TheDevice();
        std::lock_guard lock(d.mutex);
        if (d.removed) return AUDCLNT_E_DEVICE_INVALIDATED;
        return body(d);
    });
}

// Hands out the stream's staging area and copies it into the ring on release. The hold lives in
// the Stream, not here, so two render clients of one stream share a single outstanding GetBuffer.
class RenderClient final : public rt::Object<RenderClient, IAudioRenderClient> {
public:
    explicit RenderClient(StreamRef s) : s_(std::move(s)) {}

    HRESULT GetBuffer(uint32_t frames, uint8_t** data) override {
        if (!data) return E_POINTER;
        *data = nullptr;
        return OnDevice("IAudioRenderClient.GetBuffer", [&](Device& d) -> HRESULT {
            Stream& s = *s_;
            if (!s.initialized) return AUDCLNT_E_NOT_INITIALIZED;
            if (s.held) return AUDCLNT_E_OUT_OF_ORDER;
            // Free room is capacity - queued, which cannot wrap because queued never exceeds
            // capacity.
            if (frames > s.capacity - s.queued) {
                // A request that could fit an emptier buffer makes the device play just the
                // missing frames, when no real-time clock does so. With capacity 480, queued 400
                // and frames 200, 80 are free, so 120 are played. This call still answers too
                // large; a retry then finds 200 free. The shortfall is at most queued here, so no
                // underrun is counted.
                if (s.started && !d.stalled && !d.RealTime() && frames <= s.capacity)
                    d.Play(s, frames - (s.capacity - s.queued), true);
                return AUDCLNT_E_BUFFER_TOO_LARGE;
            }
            // From here until ReleaseBuffer, a second GetBuffer and a Reset are refused. A request
            // for zero frames also starts a hold, though it gets a null pointer.
            s.held = true;
            s.heldFrames = frames;
            *data = frames ? s.staging.data() : nullptr;
            return S_OK;
        });
    }

    // Ends the hold and queues the frames written, which may be fewer than were asked for; zero
    // queues nothing. It does not go through OnDevice, because a fault or a removed device must
    // still clear held, which OnDevice would return too early to do.
    HRESULT ReleaseBuffer(uint32_t frames, uint32_t flags) override {
        // Counted first, answered once the hold has ended: a failed release still ends it.
        const HRESULT fault = rt::Guard([] { FaultPoint("IAudioRenderClient.ReleaseBuffer"); });
        Device& d = TheDevice();
        std::lock_guard lock(d.mutex);
        Stream& s = *s_;
        if (!s.held) return AUDCLNT_E_OUT_OF_ORDER;
        s.held = false;
        if (FAILED(fault)) return fault;
        if (d.removed) return AUDCLNT_E_DEVICE_INVALIDATED;
        // The hold is already over at this point, so after this error the caller needs a new
        // GetBuffer.
        if (frames > s.heldFrames) return AUDCLNT_E_INVALID_SIZE;
        if (flags & AUDCLNT_BUFFERFLAGS_SILENT) std::memset(s.staging.data(), 0, size_t(frames) * s.frameBytes);
        // First free frame of the ring. Room checked in GetBuffer is still there: playing moves
        // readFrame forward and queued down by the same amount, so this position stays put while
        // the free space can only grow. Capacity is not zero, since a hold needs an initialized
        // stream.
        uint32_t at = (s.readFrame + s.queued) % s.capacity;
        // Splits the copy where the ring wraps. With capacity 480, readFrame 400 and queued 50,
        // 100 frames start at 450: 30 go to the end and 70 to the start.
        uint32_t first = std::min(frames, s.capacity - at);
        std::memcpy(s.buffer.data() + size_t(at) * s.frameBytes, s.staging.data(), size_t(first) * s.frameBytes);
        std::memcpy(s.buffer.data(), s.staging.data() + size_t(first) * s.frameBytes,
                    size_t(frames - first) * s.frameBytes);
        s.queued += frames;
        s.framesWritten += frames;
        return S_OK;
    }

private:
    StreamRef s_;
};

// Keeps level and mute in the shared Stream, so each control made for the stream sees the same
// values. Device::Play copies sample bytes without reading either one. Neither needs the stream to
// be initialized.
class SimpleVolume final : public rt::Object<SimpleVolume, ISimpleAudioVolume> {
public:
    explicit SimpleVolume(StreamRef s) : s_(std::move(s)) {}

    HRESULT SetMasterVolume(float level, const GUID*) override {
        return OnDevice("ISimpleAudioVolume.SetMasterVolume", [&](Device&) -> HRESULT {
            // Written as a negated range test because comparisons with NaN are false; level < 0 ||
            // level > 1 would let it through.
            if (!(level >= 0.0f && level <= 1.0f)) return E_INVALIDARG;  // NaN too
            s_->volume = level;
            return S_OK;
        });
    }
    HRESULT GetMasterVolume(float* level) override {
        // A null pointer is answered before OnDevice, so such a call does not reach the fault
        // point.
        if (!level) return E_POINTER;
        *level = 0;
        return OnDevice("ISimpleAudioVolume.GetMasterVolume", [&](Device&) {
            *level = s_->volume;
            return S_OK;
        });
    }
    HRESULT SetMute(bool mute, const GUID*) override {
        return OnDevice("ISimpleAudioVolume.SetMute", [&](Device&) {
            s_->muted = mute;
            return S_OK;
        });
    }
    HRESULT GetMute(bool* mute) override {
        if (!mute) return E_POINTER;
        *mute = false;
        return OnDevice("ISimpleAudioVolume.GetMute", [&](Device&) {
            *mute = s_->muted;
            return S_OK;
        });
    }

private:
    StreamRef s_;
};

// The longest device buffer a stream may ask for.
constexpr REFERENCE_TIME kMaxBufferDuration = 20'000'000;  // two seconds
// A stream asking for no particular duration gets one period.
constexpr REFERENCE_TIME kDefaultPeriod = 100'000;  // 10 ms

// Owns the setup and the transport state of one Stream. Initialize must succeed before the other
// stream calls work; after that, Start and Stop switch started, which decides whether the device
// consumes the queue, and GetService makes further objects on the same Stream.
class AudioClient final : public rt::Object<AudioClient, IAudioClient2> {
public:
    // Making the Stream registers it with the device under the device lock, so the caller must not
    // hold that lock.
    AudioClient() : s_(std::make_shared<Stream>()) {}

    HRESULT Initialize(AUDCLNT_SHAREMODE shareMode, uint32_t streamFlags, REFERENCE_TIME bufferDuration,
                       REFERENCE_TIME periodicity, const WAVEFORMATEX* format, const GUID*) override {
        if (!format) return E_POINTER;
        return OnDevice("IAudioClient.Initialize", [&](Device& d) -> HRESULT {
            Stream& s = *s_;
            // One successful Initialize per stream: a failed one may be repeated, a second one
            // after success may not.
            if (s.initialized) return AUDCLNT_E_ALREADY_INITIALIZED;
            if (shareMode != AUDCLNT_SHAREMODE_SHARED) return AUDCLNT_E_EXCLUSIVE_MODE_NOT_ALLOWED;
            if (bufferDuration < 0 || periodicity < 0) return E_INVALIDARG;
            if (bufferDuration > kMaxBufferDuration) return AUDCLNT_E_BUFFER_SIZE_ERROR;
            // The zero checks keep frameBytes and capacity above zero for the ring arithmetic,
            // even if the mix format itself has zeros.
            if (!SameFormat(*format, d.mixFormat) || format->nBlockAlign == 0 || format->nSamplesPerSec == 0)
                return AUDCLNT_E_UNSUPPORTED_FORMAT;
            // Only the size uses the default; s.bufferDuration below keeps the zero that was
            // passed.
            REFERENCE_TIME duration = bufferDuration ? bufferDuration : kDefaultPeriod;
            // At least the duration asked for: rounded up to whole frames.
            uint64_t frames = (uint64_t(duration) * format->nSamplesPerSec + 9'999'999) / 10'000'000;
            size_t bytes = size_t(frames) * format->nBlockAlign;
            // Both areas are full size, since one GetBuffer may ask for the entire capacity.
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
            // Set last, so an allocation that throws above leaves the stream uninitialized and the
            // call can be tried again.
            s.initialized = true;
            return S_OK;
        });
    }

    HRESULT GetBufferSize(uint32_t* frames) override {
        if (!frames) return E_POINTER;
        *frames = 0;
        return OnDevice("IAudioClient.GetBufferSize", [&](Device&) -> HRESULT {
            if (!s_->initialized) return AUDCLNT_E_NOT_INITIALIZED;
            *frames = s_->capacity;
            return S_OK;
        });
    }

    HRESULT GetCurrentPadding(uint32_t* frames) override {
        if (!frames) return E_POINTER;
        *frames = 0;
        return OnDevice("IAudioClient.GetCurrentPadding", [&](Device&) -> HRESULT {
            if (!s_->initialized) return AUDCLNT_E_NOT_INITIALIZED;
            *frames = s_->queued;
            return S_OK;
        });
    }

    HRESULT IsFormatSupported(AUDCLNT_SHAREMODE shareMode, const WAVEFORMATEX* format,
                              WAVEFORMATEX** closestMatch) override {
        if (closestMatch) *closestMatch = nullptr;
        // Shared mode can answer with an alternative, so it needs somewhere to put it. Otherwise
        // closestMatch may be null, and the mode check below returns before it is dereferenced.
        if (!format || (shareMode == AUDCLNT_SHAREMODE_SHARED && !closestMatch)) return E_POINTER;
        return OnDevice("IAudioClient.IsFormatSupported", [&](Device& d) -> HRESULT {
            if (SameFormat(*format, d.mixFormat)) return S_OK;
            if (shareMode != AUDCLNT_SHAREMODE_SHARED) return AUDCLNT_E_UNSUPPORTED_FORMAT;
            *closestMatch = AllocateFormat(d.mixFormat);
            // S_FALSE is a success code meaning that the mix format is offered instead. The caller
            // owns that copy.
            return *closestMatch ? S_FALSE : E_OUTOFMEMORY;
        });
    }

    HRESULT GetMixFormat(WAVEFORMATEX** format) override {
        if (!format) return E_POINTER;
        *format = nullptr;
        return OnDevice("IAudioClient.GetMixFormat", [&](Device& d) {
            *format = AllocateFormat(d.mixFormat);
            return *format ? S_OK : E_OUTOFMEMORY;
        });
    }

    HRESULT Start() override {
        return OnDevice("IAudioClient.Start", [&](Device&) -> HRESULT {
            if (!s_->initialized) return AUDCLNT_E_NOT_INITIALIZED;
            if (s_->started) return AUDCLNT_E_NOT_STOPPED;
            s_->started = true;
            return S_OK;
        });
    }

    HRESULT Stop() override {
        return OnDevice("IAudioClient.Stop", [&](Device&) -> HRESULT {
            if (!s_->initialized) return AUDCLNT_E_NOT_INITIALIZED;
            // Stopping a stopped stream is no error. Queued frames stay in the ring, and a later
            // Start goes on from them.
            if (!s_->started) return S_FALSE;
            s_->started = false;
            return S_OK;
        });
    }

    HRESULT Reset() override {
        return OnDevice("IAudioClient.Reset", [&](Device&) -> HRESULT {
            if (!s_->initialized) return AUDCLNT_E_NOT_INITIALIZED;
            if (s_->started) return AUDCLNT_E_NOT_STOPPED;
            // A hold must end first, because its frames are to be placed after the current
            // readFrame and queued.
            if (s_->held) return AUDCLNT_E_BUFFER_OPERATION_PENDING;
            // Dropping the queue needs no clearing of the ring, as bytes outside the queued range
            // are not played. framesWritten keeps its total.
            s_->queued = 0;
            s_->readFrame = 0;
            return S_OK;
        });
    }

    // Makes a new object on each successful call; Detach passes its reference to the caller. The
    // cast to the exact interface matters, because the pointer leaves as void* and can no longer
    // be adjusted.
    HRESULT GetService(REFIID riid, void** service) override {
        if (!service) return E_POINTER;
        *service = nullptr;
        return OnDevice("IAudioClient.GetService", [&](Device&) -> HRESULT {
            if (!s_->initialized) return AUDCLNT_E_NOT_INITIALIZED;
            if (riid == IAudioRenderClient::iid)
                *service = static_cast<IAudioRenderClient*>(rt::Make<RenderClient>(s_).Detach());
            else if (riid == ISimpleAudioVolume::iid)
                *service = static_cast<ISimpleAudioVolume*>(rt::Make<SimpleVolume>(s_).Detach());
            else
                return E_NOINTERFACE;
            return S_OK;
        });
    }

    // Answers without the device, so it succeeds on an uninitialized stream or a removed device
    // too.
    HRESULT IsOffloadCapable(int32_t, bool* offloadCapable) override {
        if (!offloadCapable) return E_POINTER;
        *offloadCapable = false;
        return S_OK;
    }

private:
    StreamRef s_;
};

}  // namespace

ComPtr<IUnknown> MakeAudioClient() {
    auto client = rt::Make<AudioClient>();
    return ComPtr<IUnknown>(client->Identity());
}

}  // namespace plat::detail::audio
