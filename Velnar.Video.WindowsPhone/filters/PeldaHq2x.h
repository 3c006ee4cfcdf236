#pragma once

#include "IVNVideoFilter.h"

namespace Velnar::Video {

// hq2x: each frame pixel w5 becomes four pixels chosen by which of its eight neighbours
//   w1 w2 w3
//   w4 w5 w6
//   w7 w8 w9
// differ from it, the edges replicated. The frame is read in place; there is no WorkBuffer.
class PeldaHq2x final : public IVNVideoFilter {
public:
    PeldaHq2x(int32_t width, int32_t height);

    uint32_t* Apply(const uint32_t* source) override;

    // True when the colours of a and b are far apart: with the byte differences dB, dG and dR,
    // |dR + dG + dB| > 192, |dR - dB| > 28 or |2 dG - dR - dB| > 48. Fourth bytes are ignored.
    static bool Differ(uint32_t a, uint32_t b);

    // The rule table's blends, w5 weighted first; every colour byte is rounded down and the
    // fourth bytes are left out, so the result's fourth byte is 0.
    static uint32_t Blend31(uint32_t w5, uint32_t a);
    static uint32_t Blend211(uint32_t w5, uint32_t a, uint32_t b);
    static uint32_t Blend521(uint32_t w5, uint32_t a, uint32_t b);
    static uint32_t Blend611(uint32_t w5, uint32_t a, uint32_t b);
    static uint32_t Blend233(uint32_t w5, uint32_t a, uint32_t b);
    static uint32_t Blend1411(uint32_t w5, uint32_t a, uint32_t b);

private:
    // Made once per filter, with room for either kernel, and none for an empty frame: the planes
    // of 16-bit values of three rows; the difference masks of the pairs above and below the
    // current row and within it; its pixels' weight rows, as offsets in the table; and room for
    // the output of a run that passes the row's end.
    const AlignedArray<uint16_t> scratch_;
    const AlignedArray<uint32_t> tail_;
};

}  // namespace Velnar::Video
