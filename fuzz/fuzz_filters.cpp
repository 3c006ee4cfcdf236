// Both filters on frames of fuzzed size (up to 64 x 64) and pixels, each frame in a heap
// block of exactly its size, so AddressSanitizer sees any read outside it and any write
// outside the output. Every kernel this CPU runs must give the same output, and a
// filter's second frame the same as a new filter's.
#include "FuzzSupport.h"

#include "PeldaHq2x.h"
#include "Tovik2xSaI.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Velnar::Video;

using Pixels = std::vector<uint32_t>;

Pixels Frame(FuzzedDataProvider& data, size_t pixels) {
    Pixels frame(pixels);
    for (uint32_t& p : frame) p = data.ConsumeIntegral<uint32_t>();
    return frame;
}

template <class Filter>
Pixels Apply(Filter& filter, const Pixels& frame) {
    // A block of exactly the frame, not the vector's storage, which may be larger.
    std::unique_ptr<uint32_t[]> source(frame.empty() ? nullptr : new uint32_t[frame.size()]);
    if (!frame.empty()) std::memcpy(source.get(), frame.data(), frame.size() * sizeof(uint32_t));
    const uint32_t* out = filter.Apply(source.get());
    fuzz::Expect(out == filter.OutputBuffer.get(), "Apply answers the output buffer");
    return Pixels(out, out + size_t(filter.OutputWidth) * size_t(filter.OutputHeight));
}

template <class Filter>
void Check(int32_t width, int32_t height, const Pixels& first, const Pixels& second) {
    Pixels reference;
    for (VNFilterKernel kernel : {VNFilterKernel::Sse2, VNFilterKernel::Avx2}) {
        if (!IVNVideoFilter::ForceKernelForTest(kernel)) continue;
        Filter reused(width, height);
        Apply(reused, first);
        Pixels again = Apply(reused, second);
        Filter fresh(width, height);
        fuzz::Expect(Apply(fresh, second) == again, "a filter's second frame is filtered as a new filter's first");
        if (reference.empty())
            reference = again;
        else
            fuzz::Expect(again == reference, "the SSE2 and AVX2 kernels agree");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const bool hq2x = data.ConsumeBool();
    const auto width = data.ConsumeIntegralInRange<int32_t>(0, 64);
    const auto height = data.ConsumeIntegralInRange<int32_t>(0, 64);
    const size_t pixels = size_t(width) * size_t(height);
    const Pixels first = Frame(data, pixels);
    const Pixels second = Frame(data, pixels);
    if (hq2x)
        Check<PeldaHq2x>(width, height, first, second);
    else
        Check<Tovik2xSaI>(width, height, first, second);
    return 0;
}
