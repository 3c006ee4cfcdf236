#include "Tovik2xSaI.h"

#include <cstddef>
#include <cstring>

#include <immintrin.h>

#include "SimdTarget.h"

// The kernel's pieces run per pixel group; a call between them would spill every mask.
#define VELNAR_KERNEL inline __attribute__((always_inline))
#define VELNAR_KERNEL_LAMBDA __attribute__((always_inline))

namespace Velnar::Video {
namespace {
namespace Sse2 {
#define VELNAR_WIDE 0
#include "Tovik2xSaIKernel.inc"
#undef VELNAR_WIDE
}  // namespace Sse2

// Eight pixels a vector where the CPU has AVX2; Apply checks before calling it.
VELNAR_TARGET_AVX2_BEGIN
namespace Avx2 {
#define VELNAR_WIDE 1
#include "Tovik2xSaIKernel.inc"
#undef VELNAR_WIDE
}  // namespace Avx2
VELNAR_TARGET_END
}  // namespace

namespace {
constexpr std::size_t LineBytes = 64;

std::size_t RoundUp(std::size_t n, std::size_t multiple) { return (n + multiple - 1) / multiple * multiple; }

// The kernel decides whole vectors of thirty-two pixels, reading equality entries up to two past
// the last one and storing decisions up to the last one.
constexpr std::size_t DecideLanes = 32;

std::size_t DecisionStride(int32_t width) {
    return RoundUp(RoundUp(static_cast<uint32_t>(width), DecideLanes), LineBytes);
}

std::size_t EqualityStride(int32_t width) {
    return RoundUp(RoundUp(static_cast<uint32_t>(width), DecideLanes) + 2, LineBytes);
}
}  // namespace

Tovik2xSaI::Tovik2xSaI(int32_t width, int32_t height)
    : IVNVideoFilter(width, height, WorkBorder{1, 1, 2, 2}),
      equalities_(MakeAligned<uint8_t>(3 * 4 * EqualityStride(width) + DecisionStride(width))) {}

uint32_t* Tovik2xSaI::Apply(const uint32_t* source) {
    uint32_t* const output = OutputBuffer.get();
    if (Width == 0 || Height == 0) return output;

    const std::size_t width = static_cast<std::size_t>(Width);
    const std::size_t height = static_cast<std::size_t>(Height);
    uint8_t* const ring = equalities_.get();
    (ChosenKernel() == VNFilterKernel::Avx2 ? Avx2::FilterFrame : Sse2::FilterFrame)(
        source, WorkBuffer.get(), static_cast<std::size_t>(SourcePitch) / sizeof(uint32_t), width, height, ring,
        EqualityStride(Width), ring + 3 * 4 * EqualityStride(Width), output);
    return output;
}

uint32_t Tovik2xSaI::Mean2(uint32_t a, uint32_t b) { return Sse2::MeanOf2(a, b); }

uint32_t Tovik2xSaI::Mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return Sse2::MeanOf4(a, b, c, d); }

}  // namespace Velnar::Video
