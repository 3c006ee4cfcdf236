/*
 * Consumes the frames that clients queue in their streams' rings and appends the bytes to one
 * record that tests can read or save as a WAV file. Frames are consumed in three ways: by the
 * clock thread in real time, by explicit calls in plat::sim, or by a render client that needs
 * room. They all end in Device::Play, which must run with the device mutex held. Streams enter and
 * leave the device's list through their constructor and destructor under that mutex, so a walk
 * over the list under the lock meets no dead stream.
 */
#include "Device.h"

#include <platform/sim/Audio.h>
#include <runtime/Boundary.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace plat::detail::audio {

// Reads cbSize bytes beyond the header, so the caller's memory must really extend that far. With
// cbSize 22 the result is 22 bytes longer than the header.
FormatBytes CopyFormat(const WAVEFORMATEX& format) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&format);
    return FormatBytes(bytes, bytes + sizeof(WAVEFORMATEX) + format.cbSize);
}

// Copies instead of casting, so the bytes need no alignment; a shorter vector leaves the remaining
// fields zero.
WAVEFORMATEX Header(const FormatBytes& format) {
    WAVEFORMATEX h{};
    std::memcpy(&h, format.data(), std::min(format.size(), sizeof h));
    return h;
}

WAVEFORMATEX* AllocateFormat(const FormatBytes& format) {
    void* p = CoTaskMemAlloc(format.size());
    if (p) std::memcpy(p, format.data(), format.size());
    return static_cast<WAVEFORMATEX*>(p);
}

namespace {

enum class SampleType { Pcm, Float, Other };

// Here extra points just past the header and is read only if cbSize says the extensible part is
// complete.
SampleType TypeOf(const WAVEFORMATEX& h, const uint8_t* extra) {
    if (h.wFormatTag == WAVE_FORMAT_PCM) return SampleType::Pcm;
    if (h.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return SampleType::Float;
    if (h.wFormatTag == WAVE_FORMAT_EXTENSIBLE && h.cbSize >= sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) {
        GUID sub{};
        std::memcpy(&sub, extra + offsetof(WAVEFORMATEXTENSIBLE, SubFormat) - sizeof(WAVEFORMATEX), sizeof sub);
        if (sub == KSDATAFORMAT_SUBTYPE_PCM) return SampleType::Pcm;
        if (sub == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) return SampleType::Float;
    }
    return SampleType::Other;
}

}  // namespace

// Compares meaning, not bytes: a plain PCM header matches an extensible PCM one with the same
// numbers, and the other extensible fields are ignored. An unrecognized sample type matches
// nothing, not even itself.
bool SameFormat(const WAVEFORMATEX& a, const FormatBytes& b) {
    WAVEFORMATEX hb = Header(b);
    SampleType ta = TypeOf(a, reinterpret_cast<const uint8_t*>(&a) + sizeof(WAVEFORMATEX));
    SampleType tb = TypeOf(hb, b.data() + sizeof(WAVEFORMATEX));
    if (ta == SampleType::Other || ta != tb) return false;
    return a.nChannels == hb.nChannels && a.nSamplesPerSec == hb.nSamplesPerSec &&
           a.wBitsPerSample == hb.wBitsPerSample && a.nBlockAlign == hb.nBlockAlign &&
           a.nAvgBytesPerSec == hb.nAvgBytesPerSec;
}

Stream::Stream() {
    Device& d = TheDevice();
    std::lock_guard lock(d.mutex);
    // Newest at the back, which AudioStream relies on. The stream is listed before it is
    // initialized, with started still false.
    d.streams.push_back(this);
}

Stream::~Stream() {
    Device& d = TheDevice();
    std::lock_guard lock(d.mutex);
    std::erase(d.streams, this);
}

Device::Device() { ResetLocked(); }

// The caller holds the mutex, except in the constructor, where nobody else has the device yet.
// Live streams stay listed and the clock mode is left alone.
void Device::ResetLocked() {
    WAVEFORMATEXTENSIBLE f = sim::PcmFormat(2, 48000);
    mixFormat = CopyFormat(f.Format);
    removed = false;
    stalled = false;
    keepRecord = true;
    record.clear();
    record.shrink_to_fit();
    underrunFrames = 0;
}

void Device::Play(Stream& s, uint32_t frames, bool countUnderrun) {
    uint32_t n = std::min(frames, s.queued);
    // Counted before the empty return, so a started stream with nothing queued adds the full
    // amount. Asking for 480 with 300 queued adds 180.
    if (countUnderrun) underrunFrames += frames - n;
    // Also keeps an uninitialized stream, whose capacity is 0, away from the modulo below.
    if (n == 0) return;
    if (keepRecord) {
        // Unwraps the ring: with capacity 480, readFrame 400 and n 100, 80 frames come from the
        // end and 20 from the start.
        uint32_t first = std::min(n, s.capacity - s.readFrame);
        const uint8_t* base = s.buffer.data();
        record.insert(record.end(), base + size_t(s.readFrame) * s.frameBytes,
                      base + size_t(s.readFrame + first) * s.frameBytes);
        record.insert(record.end(), base, base + size_t(n - first) * s.frameBytes);
    }
    s.readFrame = (s.readFrame + n) % s.capacity;
    s.queued -= n;
}

// Streams are played one after another, so their bytes follow each other in the record and are not
// mixed.
void Device::PlayStarted(uint32_t frames, bool countUnderrun) {
    if (removed) return;
    for (Stream* s : streams)
        if (s->started) Play(*s, frames == UINT32_MAX ? s->queued : frames, countUnderrun);
}

// Under the lock it flips the mode and moves the old thread out; the join comes after the unlock,
// because RunClock needs the mutex to wake up and see the change.
void Device::SetRealTime(bool realTime) {
    std::thread stopped;
    {
        std::lock_guard lock(mutex);
        if (realTime == realTime_) return;
        realTime_ = realTime;
        // Makes each stream take a fresh origin, so time spent with the clock off does not fall
        // due.
        for (Stream* s : streams) s->clockRunning = false;
        if (realTime)
            clock_ = std::thread([this] { RunClock(); });
        else
            stopped = std::move(clock_);
    }
    clockWake_.notify_all();
    if (stopped.joinable()) stopped.join();
}

void Device::RunClock() {
    std::unique_lock lock(mutex);
    while (realTime_) {
        // Frees the mutex while it waits. An early or late wake does no harm, since the frames due
        // come from elapsed time, not from the number of ticks.
        clockWake_.wait_for(lock, std::chrono::milliseconds(2));
        if (!realTime_ || removed) continue;
        Clock::time_point now = Clock::now();
        for (Stream* s : streams) {
            if (!s->started) {
                s->clockRunning = false;
                continue;
            }
            // The first tick after a start only sets the origin: nothing is due yet.
            if (!s->clockRunning) {
                s->clockRunning = true;
                s->clockOrigin = now;
                s->clockFrames = 0;
            }
            auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - s->clockOrigin).count();
            // Counted from the origin, so rounding does not add up. At 44100 Hz, five ticks of 2
            // ms reach 441 frames, where 88 per tick would give 440.
            uint64_t due = uint64_t(elapsed) * s->rate / 1'000'000'000u;
            Play(*s, static_cast<uint32_t>(std::min<uint64_t>(due - s->clockFrames, UINT32_MAX)), true);
            s->clockFrames = due;
        }
    }
}

Device& TheDevice() {
    // Made with new and not deleted, so no destructor meets a clock thread that is still joinable
    // at exit.
    static Device& device = *new Device;
    return device;
}

}  // namespace plat::detail::audio

namespace plat::sim {

using detail::audio::TheDevice;

void ResetAudio() {
    auto& d = TheDevice();
    // Comes before the lock, because SetRealTime takes the mutex itself and may wait for the clock
    // thread.
    d.SetRealTime(false);
    detail::audio::ResetActivations();
    std::lock_guard lock(d.mutex);
    d.ResetLocked();
}

void SetAudioMixFormat(const WAVEFORMATEX& format) {
    auto& d = TheDevice();
    std::lock_guard lock(d.mutex);
    d.mixFormat = detail::audio::CopyFormat(format);
    // The record is bare bytes, and WriteAudioWav labels them with the current mix format, so
    // bytes from before the change must go.
    d.record.clear();
}

void PlayAudioFrames(uint32_t frames) {
    auto& d = TheDevice();
    std::lock_guard lock(d.mutex);
    d.PlayStarted(frames, true);
}

void DrainAudio() {
    auto& d = TheDevice();
    std::lock_guard lock(d.mutex);
    d.PlayStarted(UINT32_MAX, false);
}

void SetAudioClockRealTime(bool realTime) { TheDevice().SetRealTime(realTime); }

void SetAudioDeviceStalled(bool stalled) {
    auto& d = TheDevice();
    std::lock_guard lock(d.mutex);
    // Read by GetBuffer, which then plays nothing to make room; Play and RunClock do not look at
    // it.
    d.stalled = stalled;
}

void RemoveAudioDevice() {
    auto& d = TheDevice();
    std::lock_guard lock(d.mutex);
    // Stays set until ResetLocked clears it.
    d.removed = true;
}

void KeepAudioRecord(bool keep) {
    auto& d = TheDevice();
    std::lock_guard lock(d.mutex);
    // Turning this off keeps what is already recorded, and streams still consume their frames.
    d.keepRecord = keep;
}

std::vector<uint8_t> AudioPlayed() {
    auto& d = TheDevice();
    std::lock_guard lock(d.mutex);
    return d.record;
}

uint64_t AudioUnderrunFrames() {
    auto& d = TheDevice();
    std::lock_guard lock(d.mutex);
    return d.underrunFrames;
}

AudioStreamState AudioStream() {
    auto& d = TheDevice();
    std::lock_guard lock(d.mutex);
    if (d.streams.empty()) return {};
    // Reports the most recently made stream still alive; the values below are positional.
    const detail::audio::Stream& s = *d.streams.back();
    return {true,          s.initialized, s.started, s.shareMode,     s.streamFlags, s.bufferDuration,
            s.periodicity, s.capacity,    s.queued,  s.framesWritten, s.volume,      s.muted};
}

int AudioStreamCount() {
    auto& d = TheDevice();
    std::lock_guard lock(d.mutex);
    return static_cast<int>(d.streams.size());
}

namespace {

// Low byte first, as RIFF needs: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

HRESULT WriteAudioWav(const char* path) {
    return rt::Guard([&] {
        if (!path) Throw(E_POINTER);
        // Copies taken under the lock let the slow file work run without blocking the streams.
        std::vector<uint8_t> format, data;
        {
            auto& d = TheDevice();
            std::lock_guard lock(d.mutex);
            format = d.mixFormat;
            data = d.record;
        }
        // Plain PCM carries no cbSize in its format chunk; every other tag does.
        if (detail::audio::Header(format).wFormatTag == WAVE_FORMAT_PCM) format.resize(16);
        // The chunk headers and padding add at most 22 bytes, so the 64 kept free stop the 32-bit
        // sum below from wrapping.
        if (data.size() > UINT32_MAX - 64 - format.size()) Throw(E_BOUNDS);
        uint32_t formatSize = static_cast<uint32_t>(format.size());
        uint32_t dataSize = static_cast<uint32_t>(data.size());
        std::vector<uint8_t> header;
        header.insert(header.end(), {'R', 'I', 'F', 'F'});
        // With a 16-byte format and 1920 data bytes this is 4 + 24 + 1928 = 1956.
        PutU32(header, 4 + (8 + formatSize + (formatSize & 1)) + (8 + dataSize + (dataSize & 1)));
        header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        PutU32(header, formatSize);
        header.insert(header.end(), format.begin(), format.end());
        if (formatSize & 1) header.push_back(0);
        header.insert(header.end(), {'d', 'a', 't', 'a'});
        PutU32(header, dataSize);
        // Chunks are padded to even length, but dataSize was taken earlier and leaves the pad byte
        // out.
        if (dataSize & 1) data.push_back(0);

        std::FILE* file = std::fopen(path, "wb");
        if (!file) Throw(E_FAIL);
        bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                  std::fwrite(data.data(), 1, data.size(), file) == data.size();
        // fclose stands first so that the file is closed even after a failed write; buffered data
        // may also fail only here.
        ok = std::fclose(file) == 0 && ok;
        if (!ok) Throw(E_FAIL);
    });
}

}  // namespace plat::sim
