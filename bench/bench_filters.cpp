// Input pixels per second of both filters on a 256 x 240 frame, beside a memcpy of the
// 512 x 480 output as the memory-bandwidth reference (counted in the same input pixels).

#include "PeldaHq2x.h"
#include "Tovik2xSaI.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {
constexpr int32_t FrameWidth = 256;
constexpr int32_t FrameHeight = 240;
constexpr std::size_t FramePixels = std::size_t(FrameWidth) * FrameHeight;

enum class Content {
    Noise,
    NearThreshold,
};

std::vector<uint32_t> MakeFrame(Content content) {
    // Colours a threshold step apart, so the difference test is decided close to its limits.
    constexpr std::array<uint32_t, 8> palette = {
        0x606060, 0x7C6060, 0x7D6060, 0x607860, 0x607960, 0x606074, 0xA0A0A0, 0xA1A1A1,
    };
    std::mt19937 random(20240611);
    std::vector<uint32_t> frame(FramePixels);
    for (uint32_t& p : frame)
        p = content == Content::Noise ? static_cast<uint32_t>(random()) & 0x00FFFFFF
                                      : palette[random() % palette.size()];
    return frame;
}

template <class Filter>
void FilterFrame(benchmark::State& state, Content content) {
    const std::vector<uint32_t> frame = MakeFrame(content);
    Filter filter(FrameWidth, FrameHeight);
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter.Apply(frame.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FramePixels));
}

void Hq2x(benchmark::State& state, Content content) { FilterFrame<PeldaHq2x>(state, content); }

void TwoXSaI(benchmark::State& state, Content content) { FilterFrame<Tovik2xSaI>(state, content); }

void CopyOutput(benchmark::State& state) {
    const std::vector<uint32_t> source(4 * FramePixels, 0x336699);
    std::vector<uint32_t> target(4 * FramePixels);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FramePixels));
}
}  // namespace

BENCHMARK_CAPTURE(Hq2x, noise, Content::Noise);
BENCHMARK_CAPTURE(Hq2x, palette, Content::NearThreshold);
BENCHMARK_CAPTURE(TwoXSaI, noise, Content::Noise);
BENCHMARK_CAPTURE(TwoXSaI, palette, Content::NearThreshold);
BENCHMARK(CopyOutput)->Name("Memcpy/output_512x480");

BENCHMARK_MAIN();
