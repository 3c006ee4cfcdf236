#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Velnar::Video::Hq2x {

// The hq2x rule table as weights: every output pixel is one weighted blend of w5 and three of its
// neighbours, so the kernels look weights up per pixel instead of running its rule.
//
// A pixel's pattern has bit n set when w5 differs from its n-th neighbour, bits 0 to 7 standing
// for w1, w2, w3, w4, w6, w7, w8 and w9. Its four edge-pair tests are bit 0 w4 : w2, bit 1
// w2 : w6, bit 2 w6 : w8 and bit 3 w8 : w4, set when the pair differs.
constexpr std::size_t IndexOf(uint32_t pattern, uint32_t tests) { return pattern | tests << 8; }
constexpr std::size_t IndexCount = 1u << 12;

// The weights of one pixel's output pixels, in sixteenths: top left, top right, bottom left,
// bottom right, each as w5, then the neighbours c, a and b, a byte each. c is the neighbour at
// the output pixel's corner, and a, c, b run clockwise round w5: top left w4, w1, w2; top right
// w2, w3, w6; bottom left w8, w7, w4; bottom right w6, w9, w8. A w5 weight of 16 is the pixel
// itself, fourth byte included; every other blend leaves the fourth byte 0.
struct alignas(16) WeightRow {
    uint8_t Weight[16];
};

struct WeightTable {
    // By IndexOf(pattern, tests), so that a pixel's row is one load away. The table is 64 KiB: a
    // detailed frame uses few of its rows, which stay in the first-level cache; a frame of a few
    // close colours uses most of them, read from the second level.
    std::array<WeightRow, IndexCount> Rows;
};

// Built at first use, from the rule table.
const WeightTable& Weights();

// A row's place in the table in bytes, IndexOf(pattern, tests) * sizeof(WeightRow). The table is
// 64 KiB, so each fits in 16 bits and is added to the table's address as it is, with no scaling.
static_assert(sizeof(WeightTable) == std::size_t{1} << 16);
constexpr uint16_t RowOffset(std::size_t index) { return static_cast<uint16_t>(index * sizeof(WeightRow)); }

inline const WeightRow& RowAt(const WeightTable& table, uint16_t offset) {
    return *reinterpret_cast<const WeightRow*>(reinterpret_cast<const unsigned char*>(table.Rows.data()) + offset);
}

// One output value of the rule table's blends, w5 weighted first; every colour byte is rounded
// down and the fourth bytes left out.
template <uint32_t W5, uint32_t WA, uint32_t WB, uint32_t Shift>
constexpr uint32_t Blend(uint32_t w5, uint32_t a, uint32_t b) {
    static_assert(W5 + WA + WB == 1u << Shift);
    uint32_t result = 0;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        const uint32_t sum = W5 * ((w5 >> shift) & 0xFFu) + WA * ((a >> shift) & 0xFFu) + WB * ((b >> shift) & 0xFFu);
        result |= (sum >> Shift) << shift;
    }
    return result;
}

}  // namespace Velnar::Video::Hq2x
