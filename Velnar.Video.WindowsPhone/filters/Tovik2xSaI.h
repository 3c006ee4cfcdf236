#pragma once

#include "IVNVideoFilter.h"

namespace Velnar::Video {

// 2xSaI: each frame pixel becomes itself plus three products of the 4 x 4 neighbourhood from
// (x - 1, y - 1) to (x + 2, y + 2). The frame is copied into WorkBuffer inside a black border
// (a row before it and two after, a column before it and two after), so the kernel reads without
// coordinate checks.
class Tovik2xSaI final : public IVNVideoFilter {
public:
    Tovik2xSaI(int32_t width, int32_t height);

    uint32_t* Apply(const uint32_t* source) override;

    // Per-byte means rounded down, computed on the packed words. The fourth bytes are left out
    // of the sums, so they cannot carry into red; the result's fourth byte is 0.
    static uint32_t Mean2(uint32_t a, uint32_t b);
    static uint32_t Mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

private:
    // Equality masks (a byte per pair) of neighbouring work-buffer pixels: each pair is compared
    // once and read by the up to three frame rows whose neighbourhoods hold it. Three rows of each
    // kind, used as a ring, then the decisions of the row being filtered.
    const AlignedArray<uint8_t> equalities_;
};

}  // namespace Velnar::Video
