// The simulated render device and its streams. Everything here is guarded by the
// device's one mutex.
#pragma once

#include <platform/Audio.h>
#include <platform/ComPtr.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::detail::audio {

using Clock = std::chrono::steady_clock;

// A wave format description with its format-specific bytes.
using FormatBytes = std::vector<uint8_t>;

FormatBytes CopyFormat(const WAVEFORMATEX& format);
WAVEFORMATEX Header(const FormatBytes& format);
// A copy for a caller to free with CoTaskMemFree; null when out of memory.
WAVEFORMATEX* AllocateFormat(const FormatBytes& format);
// Same sample type, channels, rate, bits, frame size and byte rate.
bool SameFormat(const WAVEFORMATEX& a, const FormatBytes& b);

// One stream: shared by its audio client, render client and volume control; it ends
// with the last of them.
struct Stream {
    Stream();
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    FormatBytes format;
    uint32_t frameBytes = 0;
    uint32_t rate = 0;
    bool initialized = false;
    bool started = false;
    int32_t shareMode = 0;
    uint32_t streamFlags = 0;
    REFERENCE_TIME bufferDuration = 0;
    REFERENCE_TIME periodicity = 0;

    std::vector<uint8_t> buffer;  // the device buffer: capacity frames, a ring
    uint32_t capacity = 0;        // frames
    uint32_t readFrame = 0;
    uint32_t queued = 0;           // frames
    std::vector<uint8_t> staging;  // the area GetBuffer hands out; written outside the lock
    bool held = false;
    uint32_t heldFrames = 0;
    uint64_t framesWritten = 0;

    float volume = 1.0f;
    bool muted = false;

    // Real-time clock: frames due since the clock took this stream.
    bool clockRunning = false;
    Clock::time_point clockOrigin{};
    uint64_t clockFrames = 0;
};

class Device {
public:
    Device();

    std::mutex mutex;

    FormatBytes mixFormat;
    bool removed = false;
    bool stalled = false;
    bool keepRecord = true;
    std::vector<uint8_t> record;
    uint64_t underrunFrames = 0;
    std::vector<Stream*> streams;  // oldest first

    // The stream plays up to frames queued frames into the record.
    void Play(Stream& s, uint32_t frames, bool countUnderrun);
    // Every started stream; frames UINT32_MAX: all each has queued.
    void PlayStarted(uint32_t frames, bool countUnderrun);

    // Caller holds no lock.
    void SetRealTime(bool realTime);
    bool RealTime() const { return realTime_; }

    void ResetLocked();

private:
    void RunClock();

    bool realTime_ = false;
    std::condition_variable clockWake_;
    std::thread clock_;
};

// Lives for the whole process: streams may end during static destruction.
Device& TheDevice();

// Ends a hold of activations and forgets what the last handler answered.
void ResetActivations();

// A new, uninitialized audio client on the device (IAudioClient2).
ComPtr<IUnknown> MakeAudioClient();

}  // namespace plat::detail::audio
