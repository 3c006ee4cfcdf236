#pragma once

#include "IVNVideoFilter.h"

#include <vector>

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
    // Scratch made once per filter. Per row: the blue, green and red planes of two rows, 16 bits a
    // value; the difference mask (a byte) of every pixel pair, each tested once and shared by the
    // pixels around it.
    std::vector<int16_t> m_planes;
    std::vector<uint8_t> m_differences;
    // Per pixel of a tile of m_tileRows rows: the pattern, and the edge-pair tests with edge flags
    // above them. The tile's pixels are then sorted by pattern into m_entries, so that each rule of
    // the table runs once per tile over all its pixels, rather than a jump to an unpredictable rule
    // at every pixel. The AVX2 path needs no sorting: it blends every pixel with weights looked up
    // by pattern, one row at a time, in the first row of m_patterns and m_tests.
    std::size_t m_tileRows = 1;
    std::vector<uint8_t> m_patterns;
    std::vector<uint8_t> m_tests;
    std::vector<uint32_t> m_entries;
};
