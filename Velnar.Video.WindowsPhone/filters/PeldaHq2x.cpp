#include "PeldaHq2x.h"

#include "PeldaHq2xRules.h"

#include <array>
#include <cstddef>
#include <cstring>

#include <immintrin.h>

#include "SimdTarget.h"

// Per-run pieces, called from loops; a call between them would spill every vector.
#define VELNAR_KERNEL inline __attribute__((always_inline))
#define VELNAR_KERNEL_LAMBDA __attribute__((always_inline))

namespace Velnar::Video {
namespace {
// The widest kernel's run: sixteen pixels.
constexpr std::size_t MaxLanes = 16;

// A filter's scratch as arrays of 16-bit entries, each indexed by frame column with room for
// the column before the frame and a run and more beyond its rounded-up width.
constexpr std::size_t Front = MaxLanes;
// blue, green, red, three test sums, fourth byte, and the sums offset for the SSE2 test
constexpr std::size_t PlanesPerRow = 10;
constexpr std::size_t ArrayCount = 3 * PlanesPerRow + 2 * 3 + 2;

constexpr std::size_t StrideFor(std::size_t width) {
    return (width + MaxLanes - 1) / MaxLanes * MaxLanes + 4 * MaxLanes;
}

struct Scratch {
    uint16_t* Base;
    std::size_t Stride;
    uint32_t* Tail;  // two rows of a run's output pixels

    uint16_t* Array(std::size_t n) const { return Base + n * Stride + Front; }
    uint16_t* Plane(std::size_t slot, std::size_t plane) const { return Array(PlanesPerRow * slot + plane); }
    int16_t* SignedPlane(std::size_t slot, std::size_t plane) const {
        return reinterpret_cast<int16_t*>(Plane(slot, plane));
    }
    uint16_t* Mask(std::size_t set, std::size_t kind) const { return Array(3 * PlanesPerRow + 3 * set + kind); }
    uint16_t* Across() const { return Array(ArrayCount - 2); }
    uint16_t* RowOffsets() const { return Array(ArrayCount - 1); }
};

namespace Sse2 {
#define VELNAR_WIDE 0
#include "PeldaHq2xKernel.inc"
#undef VELNAR_WIDE
}  // namespace Sse2

VELNAR_TARGET_AVX2_BEGIN
namespace Avx2 {
#define VELNAR_WIDE 1
#include "PeldaHq2xKernel.inc"
#undef VELNAR_WIDE
}  // namespace Avx2
VELNAR_TARGET_END

bool FarApart(uint32_t a, uint32_t b) {
    const auto difference = [a, b](int shift) {
        return static_cast<int32_t>((a >> shift) & 0xFFu) - static_cast<int32_t>((b >> shift) & 0xFFu);
    };
    const int32_t dB = difference(0), dG = difference(8), dR = difference(16);
    const auto beyond = [](int32_t v, int32_t limit) { return v > limit || v < -limit; };
    return beyond(dR + dG + dB, 192) || beyond(dR - dB, 28) || beyond(2 * dG - dR - dB, 48);
}
}  // namespace

PeldaHq2x::PeldaHq2x(int32_t width, int32_t height)
    : IVNVideoFilter(width, height),
      scratch_(MakeAligned<uint16_t>(Width != 0 && Height != 0 ? ArrayCount * StrideFor(static_cast<std::size_t>(Width))
                                                               : 0)),
      tail_(MakeAligned<uint32_t>(4 * MaxLanes)) {}

uint32_t* PeldaHq2x::Apply(const uint32_t* source) {
    uint32_t* const output = OutputBuffer.get();
    if (Width == 0 || Height == 0) return output;

    const std::size_t width = static_cast<std::size_t>(Width);
    const Scratch scratch{scratch_.get(), StrideFor(width), tail_.get()};
    (ChosenKernel() == VNFilterKernel::Avx2 ? Avx2::FilterFrame : Sse2::FilterFrame)(
        source, width, static_cast<std::size_t>(Height), scratch, output);
    return output;
}

bool PeldaHq2x::Differ(uint32_t a, uint32_t b) { return FarApart(a, b); }

uint32_t PeldaHq2x::Blend31(uint32_t w5, uint32_t a) { return Hq2x::Blend<3, 1, 0, 2>(w5, a, a); }

uint32_t PeldaHq2x::Blend211(uint32_t w5, uint32_t a, uint32_t b) { return Hq2x::Blend<2, 1, 1, 2>(w5, a, b); }

uint32_t PeldaHq2x::Blend521(uint32_t w5, uint32_t a, uint32_t b) { return Hq2x::Blend<5, 2, 1, 3>(w5, a, b); }

uint32_t PeldaHq2x::Blend611(uint32_t w5, uint32_t a, uint32_t b) { return Hq2x::Blend<6, 1, 1, 3>(w5, a, b); }

uint32_t PeldaHq2x::Blend233(uint32_t w5, uint32_t a, uint32_t b) { return Hq2x::Blend<2, 3, 3, 3>(w5, a, b); }

uint32_t PeldaHq2x::Blend1411(uint32_t w5, uint32_t a, uint32_t b) { return Hq2x::Blend<14, 1, 1, 4>(w5, a, b); }

}  // namespace Velnar::Video
