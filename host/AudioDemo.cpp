// The audio output: white noise through the renderer, on a device that plays in real
// time, saved as a WAV file.
#include "Demo.h"

#include <Velnar/Audio/AudioInterfaces.h>
#include <Velnar/Engine/Contracts.h>
#include <platform/Streams.h>
#include <platform/sim/Audio.h>
#include <runtime/Events.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using namespace Velnar::Audio;
using Velnar::Engine::IVNAudioSource;
using Clock = std::chrono::steady_clock;

// Runs a noise source into a renderer and reports what the simulated device made of it. The device
// is set up first, then the renderer is activated and Run waits for its Activated event. The
// format the renderer asks for is passed to the source before any block is drawn. Blocks then go
// from source to renderer in a plain loop, and the device's queue is given time to empty before
// the results are read and saved.
constexpr int kSeconds = 3;

int Run() {
    // Starts from a clean device and fixes its format and clock before the renderer is activated
    // on it.
    plat::sim::ResetAudio();
    plat::sim::SetAudioMixFormat(plat::sim::FloatFormat(2, 44100).Format);
    plat::sim::SetAudioClockRealTime(true);

    auto source = demo::Activate<IVNAudioSource>(u"Velnar.Audio.Internal.WhiteNoiseAudioSource");
    auto renderer = demo::Activate<IAudioRendererPublicNonVirtuals>(u"Velnar.Audio.AudioRenderer");
    if (!source || !renderer) return 1;

    // The handler may run on another thread, so it sets both flags under this mutex and Run reads
    // activated under it as well.
    std::mutex mutex;
    std::condition_variable cv;
    bool activated = false;
    bool onWorker = false;
    const auto host = std::this_thread::get_id();
    // Captures the locals of Run by reference, which is why it is unregistered before they go away
    // at the end.
    auto handler = rt::MakeDelegate<ActivatedHandler>([&](IInspectable*, IInspectable*) {
        std::lock_guard lock(mutex);
        activated = true;
        onWorker = std::this_thread::get_id() != host;
        cv.notify_all();
    });
    EventRegistrationToken token{};
    renderer->add_Activated(handler.Get(), &token);
    renderer->put_Volume(80);
    bool started = false;
    renderer->Activate(&started);
    {
        std::unique_lock lock(mutex);
        // If the activation was not started there is no event to wait for. The predicate also
        // covers an event that arrived before the wait began, whose notification would otherwise
        // be missed.
        if (!started || !cv.wait_for(lock, std::chrono::seconds(2), [&] { return activated; })) {
            std::printf("  the stream did not start\n");
            return 1;
        }
    }

    int32_t tag = 0, channels = 0, rate = 0, bits = 0, align = 0;
    renderer->get_FormatTag(&tag);
    renderer->get_Channels(&channels);
    renderer->get_SampleRate(&rate);
    renderer->get_BitsPerSample(&bits);
    renderer->get_BlockAlign(&align);
    std::printf("  device: 32-bit float stereo at 44100 Hz; Activated arrived on %s\n",
                onWorker ? "a worker thread" : "the host thread");
    std::printf("  renderer asks for: tag %d, %d channels, %d Hz, %d bits, block align %d\n", tag, channels, rate, bits,
                align);
    bool accepted = false;
    source->SetFormat(tag, channels, rate, bits, align, &accepted);

    // 3 * 60 = 180 blocks.
    const int blocks = kSeconds * 60;
    int refused = 0;
    const auto start = Clock::now();
    for (int i = 0; i < blocks; ++i) {
        plat::ComPtr<plat::IBuffer> block;
        bool written = false;
        // The tests stop at the first failure, so a block the source did not deliver is never
        // written and still counts as one refusal.
        if (FAILED(source->get_SampleBuffer(block.Put())) || FAILED(renderer->WriteSamples(block.Get(), &written)) ||
            !written)
            ++refused;
    }
    // What the device still holds plays out.
    for (auto until = Clock::now() + std::chrono::seconds(1);
         plat::sim::AudioStream().queuedFrames > 0 && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Includes the time spent waiting for the queue to empty, not just the writing.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    plat::sim::SetAudioClockRealTime(false);

    // A stereo frame of 32-bit floats takes 2 * 4 = 8 bytes, so one second at 44100 Hz is 352800
    // bytes.
    const size_t frames = plat::sim::AudioPlayed().size() / 8;
    std::printf("  %d blocks written (%d refused) in %.2f s: the pump paces the host to the device\n", blocks, refused,
                elapsed);
    std::printf("  device played %zu frames (%.2f s), %llu frames of underrun, stream level %.2f\n", frames,
                double(frames) / rate, static_cast<unsigned long long>(plat::sim::AudioUnderrunFrames()),
                double(plat::sim::AudioStream().volume));

    const std::string path = (std::filesystem::temp_directory_path() / "velnar-audio-demo.wav").string();
    HRESULT hr = plat::sim::WriteAudioWav(path.c_str());
    if (SUCCEEDED(hr))
        std::printf("  wrote %s\n", path.c_str());
    else
        std::printf("  writing %s failed: 0x%08X\n", path.c_str(), static_cast<unsigned>(hr));

    renderer->remove_Activated(token);
    renderer.As<plat::IClosable>()->Close();
    source.As<plat::IClosable>()->Close();
    // Leaves no stream or recorded sound behind for whatever uses the device next.
    plat::sim::ResetAudio();
    // A single refused block fails the demo even when the WAV file was written.
    return SUCCEEDED(hr) && refused == 0 ? 0 : 1;
}

// A namespace-scope object, so its constructor hands Run over during static initialisation and no
// code here has to call it.
demo::RegisterPart part("audio", 40, &Run);

}  // namespace
