// Both filters with each kernel the CPU runs, on noise and on few-colour frames, beside a memcpy
// of the filter's output size (2W x 2H x 4 bytes) as the memory-bandwidth reference. Names are
// filter/kernel/content/WxH and memcpy/WxH (the input size whose output is copied).
//
// Each filter iteration also times such a memcpy, between the filter's runs and with the
// benchmark's clock paused, so that both see the same machine: the counter vs_memcpy is the
// memcpy's time over the filter's (1 means the filter runs as fast as copying its output). The
// copy is timed the second time it runs, with its buffers back in cache as in memcpy/WxH, so the
// filter's traffic does not slow the reference. Compare runs with
// --benchmark_enable_random_interleaving and repetitions: other work on the machine moves the
// times, the ratio much less.

#include "PeldaHq2x.h"
#include "Tovik2xSaI.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
using namespace Velnar::Video;

enum class Content {
    Noise,
    NearThreshold,
};

struct Size {
    int32_t Width;
    int32_t Height;
};

constexpr std::array<Size, 2> Sizes = {{{256, 240}, {1920, 1080}}};

std::size_t OutputBytes(Size size) {
    return 16 * static_cast<std::size_t>(size.Width) * static_cast<std::size_t>(size.Height);
}

std::vector<uint32_t> MakeFrame(Size size, Content content) {
    // Colours a threshold step apart, so the difference test is decided close to its limits.
    constexpr std::array<uint32_t, 8> palette = {
        0x606060, 0x7C6060, 0x7D6060, 0x607860, 0x607960, 0x606074, 0xA0A0A0, 0xA1A1A1,
    };
    std::mt19937 random(20240611);
    std::vector<uint32_t> frame(static_cast<std::size_t>(size.Width) * static_cast<std::size_t>(size.Height));
    for (uint32_t& p : frame)
        p = content == Content::Noise ? static_cast<uint32_t>(random()) & 0x00FFFFFF
                                      : palette[random() % palette.size()];
    return frame;
}

// Source and target of the reference copy, filled so that no page is first touched while timed.
struct CopyBuffers {
    explicit CopyBuffers(std::size_t bytes) : Source(bytes, 0x5A), Target(bytes, 0) {}

    std::chrono::duration<double> Copy() {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(Target.data(), Source.data(), Source.size());
        benchmark::DoNotOptimize(Target.data());
        benchmark::ClobberMemory();
        return std::chrono::steady_clock::now() - start;
    }

    std::vector<unsigned char> Source;
    std::vector<unsigned char> Target;
};

template <class Filter>
void FilterFrame(benchmark::State& state, VNFilterKernel kernel, Content content, Size size) {
    if (!IVNVideoFilter::ForceKernelForTest(kernel)) {
        state.SkipWithError("the CPU lacks this kernel's instructions");
        return;
    }
    const std::vector<uint32_t> frame = MakeFrame(size, content);
    Filter filter(size.Width, size.Height);
    CopyBuffers copy(OutputBytes(size));
    benchmark::DoNotOptimize(filter.Apply(frame.data()));  // first touch of the output pages

    std::chrono::duration<double> filterTime{}, copyTime{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(filter.Apply(frame.data()));
        benchmark::ClobberMemory();
        filterTime += std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        copy.Copy();
        copyTime += copy.Copy();
        state.ResumeTiming();
    }
    state.counters["vs_memcpy"] = filterTime.count() > 0 ? copyTime.count() / filterTime.count() : 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * size.Width * size.Height);
}

void CopyOutput(benchmark::State& state, Size size) {
    CopyBuffers copy(OutputBytes(size));
    copy.Copy();
    for (auto _ : state) copy.Copy();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(OutputBytes(size)));
}

void RegisterAll() {
    const std::pair<VNFilterKernel, const char*> kernels[] = {{VNFilterKernel::Sse2, "sse2"},
                                                              {VNFilterKernel::Avx2, "avx2"}};
    const std::pair<Content, const char*> contents[] = {{Content::Noise, "noise"}, {Content::NearThreshold, "palette"}};
    for (const Size size : Sizes) {
        const std::string dimensions = std::to_string(size.Width) + "x" + std::to_string(size.Height);
        for (const auto& [kernel, kernelName] : kernels)
            for (const auto& [content, contentName] : contents) {
                const std::string suffix = std::string("/") + kernelName + "/" + contentName + "/" + dimensions;
                benchmark::RegisterBenchmark(("hq2x" + suffix).c_str(), FilterFrame<PeldaHq2x>, kernel, content, size);
                benchmark::RegisterBenchmark(("2xsai" + suffix).c_str(), FilterFrame<Tovik2xSaI>, kernel, content,
                                             size);
            }
        benchmark::RegisterBenchmark(("memcpy/" + dimensions).c_str(), CopyOutput, size);
    }
}
}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
