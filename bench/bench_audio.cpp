// WriteSamples of one 800-frame block through "Velnar.Audio.AudioRenderer", on a
// simulated device whose stepped clock plays just enough to make the room the pump
// asks for. allocs/block counts every operator new made meanwhile, in any library.
#include "AllocationCount.h"

#include <AppManifest.h>
#include <Velnar/Audio/AudioInterfaces.h>

#include <platform/ComPtr.h>
#include <platform/HString.h>
#include <platform/Streams.h>
#include <platform/sim/Audio.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using namespace Velnar::Audio;
using plat::ComPtr;

// Sizes the noise buffer (800 * 4 = 3200 bytes) and also scales time/frame, so both follow a
// change here. At the devices' 48000 Hz, 800 frames last 1/60 s.
constexpr uint32_t kFramesPerBlock = 800;

// Answers null when the factory, the creation or the length fails.
ComPtr<plat::IBuffer> NoiseBlock() {
    plat::HString name(u"Windows.Storage.Streams.Buffer");
    ComPtr<plat::IBufferFactory> factory;
    ComPtr<plat::IBuffer> buffer;
    // The order matters: each step uses what the one before it filled in, and || stops at the
    // first failure. put_Length is needed because the capacity given to Create does not by itself
    // mark any bytes as content.
    if (FAILED(RoGetActivationFactory(name.Get(), plat::IBufferFactory::iid, factory.PutVoid())) ||
        FAILED(factory->Create(kFramesPerBlock * 4, buffer.Put())) || FAILED(buffer->put_Length(kFramesPerBlock * 4)))
        return nullptr;
    uint8_t* bytes = nullptr;
    // The pointer is borrowed from the buffer and is good only while the buffer is held.
    buffer.As<plat::IBufferByteAccess>()->Buffer(&bytes);
    for (uint32_t i = 0; i < kFramesPerBlock * 4; ++i) bytes[i] = uint8_t(std::rand());
    return buffer;
}

void WriteSamples(benchmark::State& state, plat::WAVEFORMATEXTENSIBLE device) {
    // Simulation state outlives a benchmark, so each run starts from a reset; the mix format must
    // be in place before Activate opens the stream.
    plat::sim::ResetAudio();
    plat::sim::KeepAudioRecord(false);
    plat::sim::SetAudioMixFormat(device.Format);
    plat::HString name(u"Velnar.Audio.AudioRenderer");
    ComPtr<IInspectable> object;
    bool started = false;
    if (FAILED(RoActivateInstance(name.Get(), object.Put()))) return state.SkipWithError("activation failed");
    auto renderer = object.As<IAudioRendererPublicNonVirtuals>();
    renderer->Activate(&started);
    // Activate only begins the activation; the wait lets it finish and reports its failure.
    if (!started || FAILED(plat::sim::WaitForAudioActivations())) return state.SkipWithError("no stream");
    ComPtr<plat::IBuffer> block = NoiseBlock();
    bool written = false;
    for (int i = 0; i < 20; ++i) renderer->WriteSamples(block.Get(), &written);  // device buffer full: steady state

    // The counter is process-wide and never reset, so the loop's share is a difference of two
    // readings, the second taken before the counters below allocate.
    uint64_t allocations = bench::Allocations();
    for (auto _ : state) {
        renderer->WriteSamples(block.Get(), &written);
        benchmark::DoNotOptimize(written);
    }
    allocations = bench::Allocations() - allocations;
    if (!written) state.SkipWithError("a write failed");
    const double blocks = double(state.iterations());
    state.counters["blocks/s"] = benchmark::Counter(blocks, benchmark::Counter::kIsRate);
    // A rate inverted is seconds per frame: 1000 blocks in 0.08 s are 800000 frames, hence 100 ns.
    state.counters["time/frame"] =
        benchmark::Counter(blocks * kFramesPerBlock, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
#ifndef __SANITIZE_ADDRESS__
    state.counters["allocs/block"] = double(allocations) / blocks;
#endif
    renderer.As<plat::IClosable>()->Close();
}

BENCHMARK_CAPTURE(WriteSamples, pcm_pass_through, plat::sim::PcmFormat(2, 48000));
BENCHMARK_CAPTURE(WriteSamples, float_conversion, plat::sim::FloatFormat(2, 48000));
BENCHMARK_CAPTURE(WriteSamples, float_six_channels, plat::sim::FloatFormat(6, 48000));

}  // namespace

int main(int argc, char** argv) {
    // Must come before any benchmark runs, since WriteSamples activates the renderer by its class
    // name.
    if (FAILED(app::RegisterComponents())) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
