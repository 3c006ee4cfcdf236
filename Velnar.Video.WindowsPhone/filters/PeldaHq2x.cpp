#include "PeldaHq2x.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include <immintrin.h>

#include "SimdTarget.h"

// Per-pixel pieces, called from loops; a call between them would spill every value.
#define VELNAR_KERNEL inline __attribute__((always_inline))

namespace {
// Sixteen bytes: four pixels, eight 16-bit colour values, or sixteen byte masks.
using Quad = uint32_t __attribute__((vector_size(16)));
using Octet = int16_t __attribute__((vector_size(16)));
using Bytes = uint8_t __attribute__((vector_size(16)));

template <class T>
T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void Store(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

constexpr int Blue = 0, Green = 1, Red = 2;

// One colour byte of each of eight pixels, as 16-bit numbers.
Octet ColourOf(const uint32_t* pixels, int colour) {
    const Quad low = (Load<Quad>(pixels) >> (8 * colour)) & 0xFFu;
    const Quad high = (Load<Quad>(pixels + 4) >> (8 * colour)) & 0xFFu;
#if defined(__SSE2__)
    return (Octet)_mm_packs_epi32((__m128i)low, (__m128i)high);
#else
    return __builtin_shufflevector((Octet)low, (Octet)high, 0, 2, 4, 6, 8, 10, 12, 14);
#endif
}

// Two sets of eight 16-bit masks to sixteen byte masks, in order.
Quad PackMasks(Octet low, Octet high) {
#if defined(__SSE2__)
    return (Quad)_mm_packs_epi16((__m128i)low, (__m128i)high);
#else
    return (Quad)__builtin_shufflevector((Bytes)low, (Bytes)high, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28,
                                         30);
#endif
}

// The difference test on the byte differences: all ones where the colours are far apart.
template <class T>
T FarApart(T dB, T dG, T dR) {
    const T brightness = dR + dG + dB;
    const T redBlue = dR - dB;
    const T green = dG + dG - dR - dB;
    return (brightness > 192) | (brightness < -192) | (redBlue > 28) | (redBlue < -28) | (green > 48) | (green < -48);
}

bool Distinct(uint32_t a, uint32_t b) {
    const auto difference = [a, b](int shift) {
        return static_cast<int32_t>((a >> shift) & 0xFFu) - static_cast<int32_t>((b >> shift) & 0xFFu);
    };
    return FarApart(difference(0), difference(8), difference(16)) != 0;
}

uint8_t DistinctMask(uint32_t a, uint32_t b) { return Distinct(a, b) ? 0xFF : 0; }

// Blue, green and red of one frame row, 16-bit each, so eight pixels are tested at a time.
struct ColourPlanes {
    int16_t* Colour[3];
};

// Eight tests: colour planes a from column i, b from column j.
VELNAR_KERNEL Octet DistinctOctet(const ColourPlanes& a, std::size_t i, const ColourPlanes& b, std::size_t j) {
    const auto difference = [&](int colour) {
        return Load<Octet>(a.Colour[colour] + i) - Load<Octet>(b.Colour[colour] + j);
    };
    return FarApart(difference(Blue), difference(Green), difference(Red));
}

// Weighted per-byte mean on packed words: the masked sum of each byte's low bits fits its byte,
// and subtracting it leaves every byte's weighted sum divisible before the shift. T is one pixel
// or four.
template <uint32_t W5, uint32_t WA, uint32_t WB, uint32_t Shift, class T>
VELNAR_KERNEL T Blend(T w5, T a, T b) {
    static_assert(W5 + WA + WB == 1u << Shift);
    constexpr uint32_t colour = 0x00FFFFFF;
    constexpr uint32_t low = ((1u << Shift) - 1) * 0x010101u;
    w5 &= colour;
    a &= colour;
    b &= colour;
    const T remainder = (W5 * (w5 & low) + WA * (a & low) + WB * (b & low)) & low;
    return (W5 * w5 + WA * a + WB * b - remainder) >> Shift;
}

// Output pixel values. For each of the four output pixels, c is the neighbour at its corner and
// a, c, b run clockwise round w5 (top left: w4, w1, w2; top right: w2, w3, w6; bottom right:
// w6, w9, w8; bottom left: w8, w7, w4). Weights are w5's first.
//   0 w5               10 (3,1) c          11 (3,1) a          12 (3,1) b
//   20 (2,1,1) a, b    21 (2,1,1) c, b     22 (2,1,1) c, a
//   60 (5,2,1) b, a    61 (5,2,1) a, b     70 (6,1,1) a, b     90 (2,3,3) a, b     100 (14,1,1) a, b
template <int Code, class T>
VELNAR_KERNEL T Value(T w5, T c, T a, T b) {
    if constexpr (Code == 0)
        return w5;
    else if constexpr (Code == 10)
        return Blend<3, 1, 0, 2>(w5, c, c);
    else if constexpr (Code == 11)
        return Blend<3, 1, 0, 2>(w5, a, a);
    else if constexpr (Code == 12)
        return Blend<3, 1, 0, 2>(w5, b, b);
    else if constexpr (Code == 20)
        return Blend<2, 1, 1, 2>(w5, a, b);
    else if constexpr (Code == 21)
        return Blend<2, 1, 1, 2>(w5, c, b);
    else if constexpr (Code == 22)
        return Blend<2, 1, 1, 2>(w5, c, a);
    else if constexpr (Code == 60)
        return Blend<5, 2, 1, 3>(w5, b, a);
    else if constexpr (Code == 61)
        return Blend<5, 2, 1, 3>(w5, a, b);
    else if constexpr (Code == 70)
        return Blend<6, 1, 1, 3>(w5, a, b);
    else if constexpr (Code == 90)
        return Blend<2, 3, 3, 3>(w5, a, b);
    else {
        static_assert(Code == 100, "no such output value");
        return Blend<14, 1, 1, 4>(w5, a, b);
    }
}

constexpr bool IsValueCode(int code) {
    for (int known : {0, 10, 11, 12, 20, 21, 22, 60, 61, 70, 90, 100})
        if (code == known) return true;
    return false;
}

// The pair of edge neighbours whose difference test decides a conditional output pixel: bit n of
// the per-pixel test word.
enum EdgePair : uint8_t {
    P42 = 0,  // w4 : w2
    P26 = 1,  // w2 : w6
    P68 = 2,  // w6 : w8
    P84 = 3,  // w8 : w4
    Always = 4,
};

struct OutputRule {
    uint8_t IfDiffer = 0;   // value code when the pair differs (or always)
    uint8_t IfSimilar = 0;  // value code otherwise
    EdgePair Pair = Always;

    constexpr OutputRule() = default;
    constexpr OutputRule(int code) : IfDiffer(static_cast<uint8_t>(code)), IfSimilar(static_cast<uint8_t>(code)) {}
    constexpr OutputRule(EdgePair pair, int ifDiffer, int ifSimilar)
        : IfDiffer(static_cast<uint8_t>(ifDiffer)), IfSimilar(static_cast<uint8_t>(ifSimilar)), Pair(pair) {}
};

struct PatternRule {
    OutputRule TopLeft, TopRight, BottomLeft, BottomRight;
};

struct RuleTable {
    std::array<PatternRule, 256> Rules{};
    std::array<int, 256> Uses{};
    bool CodesValid = true;
};

constexpr OutputRule If(EdgePair pair, int ifDiffer, int ifSimilar) { return OutputRule(pair, ifDiffer, ifSimilar); }

// The hq2x rule table, by groups of patterns that share their four output rules. Pattern bits 0
// to 7 stand for w1, w2, w3, w4, w6, w7, w8 and w9.
constexpr RuleTable BuildRules() {
    RuleTable t;
    const auto set = [&t](std::initializer_list<int> patterns, OutputRule topLeft, OutputRule topRight,
                          OutputRule bottomLeft, OutputRule bottomRight) {
        for (const OutputRule& r : {topLeft, topRight, bottomLeft, bottomRight})
            t.CodesValid = t.CodesValid && IsValueCode(r.IfDiffer) && IsValueCode(r.IfSimilar);
        for (int p : patterns) {
            t.Rules[static_cast<std::size_t>(p)] = {topLeft, topRight, bottomLeft, bottomRight};
            ++t.Uses[static_cast<std::size_t>(p)];
        }
    };
    // clang-format off
    set({0, 1, 4, 32, 128, 5, 132, 160, 33, 129, 36, 133, 164, 161, 37, 165}, 20, 20, 20, 20);
    set({2, 34, 130, 162}, 22, 21, 20, 20);
    set({16, 17, 48, 49}, 20, 22, 20, 21);
    set({64, 65, 68, 69}, 20, 20, 21, 22);
    set({8, 12, 136, 140}, 21, 20, 22, 20);
    set({3, 35, 131, 163}, 11, 21, 20, 20);
    set({6, 38, 134, 166}, 22, 12, 20, 20);
    set({20, 21, 52, 53}, 20, 11, 20, 21);
    set({144, 145, 176, 177}, 20, 22, 20, 12);
    set({192, 193, 196, 197}, 20, 20, 21, 11);
    set({96, 97, 100, 101}, 20, 20, 12, 22);
    set({40, 44, 168, 172}, 21, 20, 11, 20);
    set({9, 13, 137, 141}, 12, 20, 22, 20);
    set({18, 50}, 22, If(P26, 10, 20), 20, 21);
    set({80, 81}, 20, 22, 21, If(P68, 10, 20));
    set({72, 76}, 21, 20, If(P84, 10, 20), 22);
    set({10, 138}, If(P42, 10, 20), 21, 22, 20);
    set({66}, 22, 21, 21, 22);
    set({24}, 21, 22, 22, 21);
    set({7, 39, 135}, 11, 12, 20, 20);
    set({148, 149, 180}, 20, 11, 20, 12);
    set({224, 228, 225}, 20, 20, 12, 11);
    set({41, 169, 45}, 12, 20, 11, 20);
    set({22, 54}, 22, If(P26, 0, 20), 20, 21);
    set({208, 209}, 20, 22, 21, If(P68, 0, 20));
    set({104, 108}, 21, 20, If(P84, 0, 20), 22);
    set({11, 139}, If(P42, 0, 20), 21, 22, 20);
    set({19, 51}, If(P26, 11, 60), If(P26, 10, 90), 20, 21);
    set({146, 178}, 22, If(P26, 10, 90), 20, If(P26, 12, 61));
    set({84, 85}, 20, If(P68, 11, 60), 21, If(P68, 10, 90));
    set({112, 113}, 20, 22, If(P68, 12, 61), If(P68, 10, 90));
    set({200, 204}, 21, 20, If(P84, 10, 90), If(P84, 11, 60));
    set({73, 77}, If(P84, 12, 61), 20, If(P84, 10, 90), 22);
    set({42, 170}, If(P42, 10, 90), 21, If(P42, 11, 60), 20);
    set({14, 142}, If(P42, 10, 90), If(P42, 12, 61), 22, 20);
    set({67}, 11, 21, 21, 22);
    set({70}, 22, 12, 21, 22);
    set({28}, 21, 11, 22, 21);
    set({152}, 21, 22, 22, 12);
    set({194}, 22, 21, 21, 11);
    set({98}, 22, 21, 12, 22);
    set({56}, 21, 22, 11, 21);
    set({25}, 12, 22, 22, 21);
    set({26, 31}, If(P42, 0, 20), If(P26, 0, 20), 22, 21);
    set({82, 214}, 22, If(P26, 0, 20), 21, If(P68, 0, 20));
    set({88, 248}, 21, 22, If(P84, 0, 20), If(P68, 0, 20));
    set({74, 107}, If(P42, 0, 20), 21, If(P84, 0, 20), 22);
    set({27}, If(P42, 0, 20), 10, 22, 21);
    set({86}, 22, If(P26, 0, 20), 21, 10);
    set({216}, 21, 22, 10, If(P68, 0, 20));
    set({106}, 10, 21, If(P84, 0, 20), 22);
    set({30}, 10, If(P26, 0, 20), 22, 21);
    set({210}, 22, 10, 21, If(P68, 0, 20));
    set({120}, 21, 22, If(P84, 0, 20), 10);
    set({75}, If(P42, 0, 20), 21, 10, 22);
    set({29}, 12, 11, 22, 21);
    set({198}, 22, 12, 21, 11);
    set({184}, 21, 22, 11, 12);
    set({99}, 11, 21, 12, 22);
    set({57}, 12, 22, 11, 21);
    set({71}, 11, 12, 21, 22);
    set({156}, 21, 11, 22, 12);
    set({226}, 22, 21, 12, 11);
    set({60}, 21, 11, 11, 21);
    set({195}, 11, 21, 21, 11);
    set({102}, 22, 12, 12, 22);
    set({153}, 12, 22, 22, 12);
    set({58}, If(P42, 10, 70), If(P26, 10, 70), 11, 21);
    set({83}, 11, If(P26, 10, 70), 21, If(P68, 10, 70));
    set({92}, 21, 11, If(P84, 10, 70), If(P68, 10, 70));
    set({202}, If(P42, 10, 70), 21, If(P84, 10, 70), 11);
    set({78}, If(P42, 10, 70), 12, If(P84, 10, 70), 22);
    set({154}, If(P42, 10, 70), If(P26, 10, 70), 22, 12);
    set({114}, 22, If(P26, 10, 70), 12, If(P68, 10, 70));
    set({89}, 12, 22, If(P84, 10, 70), If(P68, 10, 70));
    set({90}, If(P42, 10, 70), If(P26, 10, 70), If(P84, 10, 70), If(P68, 10, 70));
    set({55, 23}, If(P26, 11, 60), If(P26, 0, 90), 20, 21);
    set({182, 150}, 22, If(P26, 0, 90), 20, If(P26, 12, 61));
    set({213, 212}, 20, If(P68, 11, 60), 21, If(P68, 0, 90));
    set({241, 240}, 20, 22, If(P68, 12, 61), If(P68, 0, 90));
    set({236, 232}, 21, 20, If(P84, 0, 90), If(P84, 11, 60));
    set({109, 105}, If(P84, 12, 61), 20, If(P84, 0, 90), 22);
    set({171, 43}, If(P42, 0, 90), 21, If(P42, 11, 60), 20);
    set({143, 15}, If(P42, 0, 90), If(P42, 12, 61), 22, 20);
    set({124}, 21, 11, If(P84, 0, 20), 10);
    set({203}, If(P42, 0, 20), 21, 10, 11);
    set({62}, 10, If(P26, 0, 20), 11, 21);
    set({211}, 11, 10, 21, If(P68, 0, 20));
    set({118}, 22, If(P26, 0, 20), 12, 10);
    set({217}, 12, 22, 10, If(P68, 0, 20));
    set({110}, 10, 12, If(P84, 0, 20), 22);
    set({155}, If(P42, 0, 20), 10, 22, 12);
    set({188}, 21, 11, 11, 12);
    set({185}, 12, 22, 11, 12);
    set({61}, 12, 11, 11, 21);
    set({157}, 12, 11, 22, 12);
    set({103}, 11, 12, 12, 22);
    set({227}, 11, 21, 12, 11);
    set({230}, 22, 12, 12, 11);
    set({199}, 11, 12, 21, 11);
    set({220}, 21, 11, If(P84, 10, 70), If(P68, 0, 20));
    set({158}, If(P42, 10, 70), If(P26, 0, 20), 22, 12);
    set({234}, If(P42, 10, 70), 21, If(P84, 0, 20), 11);
    set({242}, 22, If(P26, 10, 70), 12, If(P68, 0, 20));
    set({59}, If(P42, 0, 20), If(P26, 10, 70), 11, 21);
    set({121}, 12, 22, If(P84, 0, 20), If(P68, 10, 70));
    set({87}, 11, If(P26, 0, 20), 21, If(P68, 10, 70));
    set({79}, If(P42, 0, 20), 12, If(P84, 10, 70), 22);
    set({122}, If(P42, 10, 70), If(P26, 10, 70), If(P84, 0, 20), If(P68, 10, 70));
    set({94}, If(P42, 10, 70), If(P26, 0, 20), If(P84, 10, 70), If(P68, 10, 70));
    set({218}, If(P42, 10, 70), If(P26, 10, 70), If(P84, 10, 70), If(P68, 0, 20));
    set({91}, If(P42, 0, 20), If(P26, 10, 70), If(P84, 10, 70), If(P68, 10, 70));
    set({229}, 20, 20, 12, 11);
    set({167}, 11, 12, 20, 20);
    set({173}, 12, 20, 11, 20);
    set({181}, 20, 11, 20, 12);
    set({186}, If(P42, 10, 70), If(P26, 10, 70), 11, 12);
    set({115}, 11, If(P26, 10, 70), 12, If(P68, 10, 70));
    set({93}, 12, 11, If(P84, 10, 70), If(P68, 10, 70));
    set({206}, If(P42, 10, 70), 12, If(P84, 10, 70), 11);
    set({205, 201}, 12, 20, If(P84, 10, 70), 11);
    set({174, 46}, If(P42, 10, 70), 12, 11, 20);
    set({179, 147}, 11, If(P26, 10, 70), 20, 12);
    set({117, 116}, 20, 11, 12, If(P68, 10, 70));
    set({189}, 12, 11, 11, 12);
    set({231}, 11, 12, 12, 11);
    set({126}, 10, If(P26, 0, 20), If(P84, 0, 20), 10);
    set({219}, If(P42, 0, 20), 10, 10, If(P68, 0, 20));
    set({125}, If(P84, 12, 61), 11, If(P84, 0, 90), 10);
    set({221}, 12, If(P68, 11, 60), 10, If(P68, 0, 90));
    set({207}, If(P42, 0, 90), If(P42, 12, 61), 10, 11);
    set({238}, 10, 12, If(P84, 0, 90), If(P84, 11, 60));
    set({190}, 10, If(P26, 0, 90), 11, If(P26, 12, 61));
    set({187}, If(P42, 0, 90), 10, If(P42, 11, 60), 12);
    set({243}, 11, 10, If(P68, 12, 61), If(P68, 0, 90));
    set({119}, If(P26, 11, 60), If(P26, 0, 90), 12, 10);
    set({237, 233}, 12, 20, If(P84, 0, 100), 11);
    set({175, 47}, If(P42, 0, 100), 12, 11, 20);
    set({183, 151}, 11, If(P26, 0, 100), 20, 12);
    set({245, 244}, 20, 11, 12, If(P68, 0, 100));
    set({250}, 10, 10, If(P84, 0, 20), If(P68, 0, 20));
    set({123}, If(P42, 0, 20), 10, If(P84, 0, 20), 10);
    set({95}, If(P42, 0, 20), If(P26, 0, 20), 10, 10);
    set({222}, 10, If(P26, 0, 20), 10, If(P68, 0, 20));
    set({252}, 21, 11, If(P84, 0, 20), If(P68, 0, 100));
    set({249}, 12, 22, If(P84, 0, 100), If(P68, 0, 20));
    set({235}, If(P42, 0, 20), 21, If(P84, 0, 100), 11);
    set({111}, If(P42, 0, 100), 12, If(P84, 0, 20), 22);
    set({63}, If(P42, 0, 100), If(P26, 0, 20), 11, 21);
    set({159}, If(P42, 0, 20), If(P26, 0, 100), 22, 12);
    set({215}, 11, If(P26, 0, 100), 21, If(P68, 0, 20));
    set({246}, 22, If(P26, 0, 20), 12, If(P68, 0, 100));
    set({254}, 10, If(P26, 0, 20), If(P84, 0, 20), If(P68, 0, 100));
    set({253}, 12, 11, If(P84, 0, 100), If(P68, 0, 100));
    set({251}, If(P42, 0, 20), 10, If(P84, 0, 100), If(P68, 0, 20));
    set({239}, If(P42, 0, 100), 12, If(P84, 0, 100), 11);
    set({127}, If(P42, 0, 100), If(P26, 0, 20), If(P84, 0, 20), 10);
    set({191}, If(P42, 0, 100), If(P26, 0, 100), 11, 12);
    set({223}, If(P42, 0, 20), If(P26, 0, 100), 10, If(P68, 0, 20));
    set({247}, 11, If(P26, 0, 100), 12, If(P68, 0, 100));
    set({255}, If(P42, 0, 100), If(P26, 0, 100), If(P84, 0, 100), If(P68, 0, 100));
    // clang-format on
    return t;
}

constexpr RuleTable Rules = BuildRules();

constexpr bool EveryPatternOnce() {
    for (int uses : Rules.Uses)
        if (uses != 1) return false;
    return Rules.CodesValid;
}
static_assert(EveryPatternOnce(), "each of the 256 patterns needs exactly one rule");

// Flags above the four edge-pair tests in each pixel's test byte.
constexpr uint8_t LeftEdge = 0x10, RightEdge = 0x20, TopEdge = 0x40, BottomEdge = 0x80;

// The pixels of one tile of rows that share a pattern. Each entry is a pixel's offset from the
// tile's first source pixel followed by the offset of its top-left output pixel.
struct Batch {
    const uint32_t* Source;
    uint32_t* Output;
    std::ptrdiff_t Width;
    const uint8_t* Tests;  // by source offset
    const uint32_t* Inside;
    std::size_t InsideCount;
    const uint32_t* OnEdge;
    std::size_t OnEdgeCount;
};

template <OutputRule R, class T>
VELNAR_KERNEL T OutputPixel(T tests, T w5, T c, T a, T b) {
    if constexpr (R.Pair == Always)
        return Value<R.IfDiffer>(w5, c, a, b);
    else {
        // Both candidates are cheap; selecting by mask keeps the edge test from becoming a branch.
        const T differ = 0u - ((tests >> static_cast<uint32_t>(R.Pair)) & 1u);
        return (Value<R.IfDiffer>(w5, c, a, b) & differ) | (Value<R.IfSimilar>(w5, c, a, b) & ~differ);
    }
}

template <class T>
struct Outputs {
    T TopLeft, TopRight, BottomLeft, BottomRight;
};

template <std::size_t Pattern, class T>
VELNAR_KERNEL Outputs<T> ApplyRule(T w1, T w2, T w3, T w4, T w5, T w6, T w7, T w8, T w9, T tests) {
    constexpr PatternRule rule = Rules.Rules[Pattern];
    return {
        OutputPixel<rule.TopLeft>(tests, w5, w1, w4, w2),
        OutputPixel<rule.TopRight>(tests, w5, w3, w2, w6),
        OutputPixel<rule.BottomLeft>(tests, w5, w7, w8, w4),
        OutputPixel<rule.BottomRight>(tests, w5, w9, w6, w8),
    };
}

template <std::size_t Pattern>
constexpr bool UsesEdgeTests() {
    constexpr PatternRule rule = Rules.Rules[Pattern];
    return rule.TopLeft.Pair != Always || rule.TopRight.Pair != Always || rule.BottomLeft.Pair != Always ||
           rule.BottomRight.Pair != Always;
}

// One pixel: pointers to its column in the rows above, at and below it (the row itself at the
// top and bottom edges), column offsets to its left and right neighbours (0 at an edge).
template <std::size_t Pattern>
VELNAR_KERNEL void ApplyPixel(const uint32_t* up, const uint32_t* mid, const uint32_t* down, std::ptrdiff_t left,
                              std::ptrdiff_t right, uint32_t tests, uint32_t* top, uint32_t* bottom) {
    const Outputs<uint32_t> o = ApplyRule<Pattern>(up[left], up[0], up[right], mid[left], mid[0], mid[right],
                                                   down[left], down[0], down[right], tests);
    top[0] = o.TopLeft;
    top[1] = o.TopRight;
    bottom[0] = o.BottomLeft;
    bottom[1] = o.BottomRight;
}

// Columns 0 to 2 of four rows of four pixels, turned into one value per column; Skip = 1 takes
// columns 1 to 3 instead.
template <int Skip>
VELNAR_KERNEL std::array<Quad, 3> Columns(Quad r0, Quad r1, Quad r2, Quad r3) {
    const Quad low01 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5), low23 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
    const Quad high01 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7),
               high23 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    const Quad c0 = __builtin_shufflevector(low01, low23, 0, 1, 4, 5),
               c1 = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
    const Quad c2 = __builtin_shufflevector(high01, high23, 0, 1, 4, 5),
               c3 = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
    if constexpr (Skip == 0)
        return {c0, c1, c2};
    else
        return {c1, c2, c3};
}

template <std::size_t Pattern>
void ApplyPattern(const Batch& b) {
    const std::ptrdiff_t width = b.Width;
    const std::ptrdiff_t outputWidth = 2 * width;
    std::size_t i = 0;
    // Four pixels at once. Rows above and at the pixel are read from column x - 1 to x + 2, the row
    // below from x - 2 to x + 1: inside the frame, none of these reads leaves the source.
    for (; i + 4 <= b.InsideCount; i += 4) {
        const uint32_t* const e = b.Inside + 2 * i;
        const uint32_t* const p[4] = {b.Source + e[0], b.Source + e[2], b.Source + e[4], b.Source + e[6]};
        const auto row = [&p](std::ptrdiff_t offset) {
            return std::array<Quad, 4>{Load<Quad>(p[0] + offset), Load<Quad>(p[1] + offset), Load<Quad>(p[2] + offset),
                                       Load<Quad>(p[3] + offset)};
        };
        const std::array<Quad, 4> upRows = row(-width - 1), midRows = row(-1), downRows = row(width - 2);
        const auto [w1, w2, w3] = Columns<0>(upRows[0], upRows[1], upRows[2], upRows[3]);
        const auto [w4, w5, w6] = Columns<0>(midRows[0], midRows[1], midRows[2], midRows[3]);
        const auto [w7, w8, w9] = Columns<1>(downRows[0], downRows[1], downRows[2], downRows[3]);
        Quad tests{};
        if constexpr (UsesEdgeTests<Pattern>())
            tests = Quad{b.Tests[e[0]], b.Tests[e[2]], b.Tests[e[4]], b.Tests[e[6]]};
        const Outputs<Quad> o = ApplyRule<Pattern>(w1, w2, w3, w4, w5, w6, w7, w8, w9, tests);

        // Each pixel's two top and two bottom output pixels are adjacent.
        const Quad top01 = __builtin_shufflevector(o.TopLeft, o.TopRight, 0, 4, 1, 5);
        const Quad top23 = __builtin_shufflevector(o.TopLeft, o.TopRight, 2, 6, 3, 7);
        const Quad bottom01 = __builtin_shufflevector(o.BottomLeft, o.BottomRight, 0, 4, 1, 5);
        const Quad bottom23 = __builtin_shufflevector(o.BottomLeft, o.BottomRight, 2, 6, 3, 7);
        const auto storePair = [](uint32_t* at, const Quad& v, int half) {
            std::memcpy(at, reinterpret_cast<const char*>(&v) + 8 * half, 8);
        };
        uint32_t* const out[4] = {b.Output + e[1], b.Output + e[3], b.Output + e[5], b.Output + e[7]};
        storePair(out[0], top01, 0);
        storePair(out[1], top01, 1);
        storePair(out[2], top23, 0);
        storePair(out[3], top23, 1);
        storePair(out[0] + outputWidth, bottom01, 0);
        storePair(out[1] + outputWidth, bottom01, 1);
        storePair(out[2] + outputWidth, bottom23, 0);
        storePair(out[3] + outputWidth, bottom23, 1);
    }
    for (; i < b.InsideCount; ++i) {
        const uint32_t at = b.Inside[2 * i];
        const uint32_t* const mid = b.Source + at;
        uint32_t* const top = b.Output + b.Inside[2 * i + 1];
        ApplyPixel<Pattern>(mid - width, mid, mid + width, -1, 1, b.Tests[at], top, top + outputWidth);
    }
    for (std::size_t k = 0; k < b.OnEdgeCount; ++k) {
        const uint32_t at = b.OnEdge[2 * k];
        const uint32_t tests = b.Tests[at];
        const uint32_t* const mid = b.Source + at;
        uint32_t* const top = b.Output + b.OnEdge[2 * k + 1];
        ApplyPixel<Pattern>((tests & TopEdge) != 0 ? mid : mid - width, mid,
                            (tests & BottomEdge) != 0 ? mid : mid + width, (tests & LeftEdge) != 0 ? 0 : -1,
                            (tests & RightEdge) != 0 ? 0 : 1, tests, top, top + outputWidth);
    }
}

using PatternFunction = void (*)(const Batch&);

template <std::size_t... Patterns>
constexpr std::array<PatternFunction, 256> MakeDispatch(std::index_sequence<Patterns...>) {
    return {&ApplyPattern<Patterns>...};
}

constexpr std::array<PatternFunction, 256> Dispatch = MakeDispatch(std::make_index_sequence<256>{});

// Difference masks (one byte, 0xFF or 0, per pixel pair) between frame row y and the row below
// it. Entry i is for column i - 1, so entry 0 is the replicated column left of the frame.
// Vertical: (x, y) : (x, y + 1). Falling: (x, y) : (x + 1, y + 1). Rising: (x + 1, y) : (x, y + 1).
struct DifferenceRows {
    uint8_t* Vertical;
    uint8_t* Falling;
    uint8_t* Rising;
};

void SplitColours(const uint32_t* row, std::size_t width, ColourPlanes planes) {
    std::size_t x = 0;
    for (; x + 8 <= width; x += 8)
        for (int colour : {Blue, Green, Red}) Store(planes.Colour[colour] + x, ColourOf(row + x, colour));
    for (; x < width; ++x)
        for (int colour : {Blue, Green, Red})
            planes.Colour[colour][x] = static_cast<int16_t>((row[x] >> (8 * colour)) & 0xFFu);
}

// Runs vector(x) for x = 0, 16, 32, ... and once more for the last sixteen columns before end,
// which may overlap the run before: each result depends on its column alone, so writing it twice
// is harmless. Spans narrower than sixteen go to single(x).
template <class Vector, class Single>
VELNAR_KERNEL void BySixteen(std::size_t end, Vector&& vector, Single&& single) {
    if (end < 16) {
        for (std::size_t x = 0; x < end; ++x) single(x);
        return;
    }
    for (std::size_t x = 0; x + 16 < end; x += 16) vector(x);
    vector(end - 16);
}

// row and below are the same row at the bottom edge.
void CompareRows(const uint32_t* row, const ColourPlanes& rowPlanes, const uint32_t* below,
                 const ColourPlanes& belowPlanes, std::size_t width, DifferenceRows out) {
    uint8_t* const vertical = out.Vertical + 1;
    uint8_t* const falling = out.Falling + 1;
    uint8_t* const rising = out.Rising + 1;
    BySixteen(
        width,
        [&](std::size_t x) {
            Store(vertical + x, PackMasks(DistinctOctet(rowPlanes, x, belowPlanes, x),
                                          DistinctOctet(rowPlanes, x + 8, belowPlanes, x + 8)));
        },
        [&](std::size_t x) { vertical[x] = DistinctMask(row[x], below[x]); });
    // The diagonals pair columns x and x + 1, for x up to width - 2.
    BySixteen(
        width - 1,
        [&](std::size_t x) {
            Store(falling + x, PackMasks(DistinctOctet(rowPlanes, x, belowPlanes, x + 1),
                                         DistinctOctet(rowPlanes, x + 8, belowPlanes, x + 9)));
            Store(rising + x, PackMasks(DistinctOctet(rowPlanes, x + 1, belowPlanes, x),
                                        DistinctOctet(rowPlanes, x + 9, belowPlanes, x + 8)));
        },
        [&](std::size_t x) {
            falling[x] = DistinctMask(row[x], below[x + 1]);
            rising[x] = DistinctMask(row[x + 1], below[x]);
        });
    // Beyond either edge the replicated column turns both diagonals into the vertical pair.
    falling[-1] = rising[-1] = vertical[0];
    falling[width - 1] = rising[width - 1] = vertical[width - 1];
}

void CompareWithinRow(const uint32_t* row, const ColourPlanes& planes, std::size_t width, uint8_t* out) {
    uint8_t* const across = out + 1;
    BySixteen(
        width - 1,
        [&](std::size_t x) {
            Store(across + x,
                  PackMasks(DistinctOctet(planes, x, planes, x + 1), DistinctOctet(planes, x + 8, planes, x + 9)));
        },
        [&](std::size_t x) { across[x] = DistinctMask(row[x], row[x + 1]); });
    across[-1] = across[width - 1] = 0;
}

// Pattern and edge-pair tests of every pixel of a row, from the difference rows above and below
// it and the one within it. Entry i of those rows belongs to column i - 1, so for pixel x the
// pairs left of it are at x and those right of it at x + 1.
void BuildPatterns(const DifferenceRows& upper, const DifferenceRows& lower, const uint8_t* across, std::size_t width,
                   uint8_t* patterns, uint8_t* tests) {
    const auto build = [&]<class T>(std::size_t x) {
        const auto d = [x](const uint8_t* row, std::size_t offset) {
            if constexpr (sizeof(T) == 1)
                return static_cast<T>(row[x + offset]);
            else
                return Load<T>(row + x + offset);
        };
        const T pattern = (d(upper.Falling, 0) & 0x01010101u)       // w1
                          | (d(upper.Vertical, 1) & 0x02020202u)    // w2
                          | (d(upper.Rising, 1) & 0x04040404u)      // w3
                          | (d(across, 0) & 0x08080808u)            // w4
                          | (d(across, 1) & 0x10101010u)            // w6
                          | (d(lower.Rising, 0) & 0x20202020u)      // w7
                          | (d(lower.Vertical, 1) & 0x40404040u)    // w8
                          | (d(lower.Falling, 1) & 0x80808080u);    // w9
        const T edgeTests = (d(upper.Rising, 0) & 0x01010101u)      // w4 : w2
                            | (d(upper.Falling, 1) & 0x02020202u)   // w2 : w6
                            | (d(lower.Rising, 1) & 0x04040404u)    // w6 : w8
                            | (d(lower.Falling, 0) & 0x08080808u);  // w8 : w4
        if constexpr (sizeof(T) == 1) {
            patterns[x] = pattern;
            tests[x] = edgeTests;
        } else {
            Store(patterns + x, pattern);
            Store(tests + x, edgeTests);
        }
    };
    std::size_t x = 0;
    for (; x + 16 <= width; x += 16) build.template operator()<Quad>(x);
    for (; x < width; ++x) build.template operator()<uint8_t>(x);
}

// The wide path: every output pixel is one weighted blend, its weights looked up rather than its
// rule run. For each pattern and each outcome of the four edge-pair tests, each output pixel's
// weights, in sixteenths: w5, then the neighbours c, a and b of Value, a byte each (w5 lowest).
// Scaling a blend's weights and divisor by the same power of two keeps every rounded-down byte.
constexpr uint32_t WeightsOf(int code) {
    const auto pack = [](uint32_t w5, uint32_t c, uint32_t a, uint32_t b) { return w5 | c << 8 | a << 16 | b << 24; };
    switch (code) {
        case 0:
            return pack(16, 0, 0, 0);
        case 10:
            return pack(12, 4, 0, 0);
        case 11:
            return pack(12, 0, 4, 0);
        case 12:
            return pack(12, 0, 0, 4);
        case 20:
            return pack(8, 0, 4, 4);
        case 21:
            return pack(8, 4, 0, 4);
        case 22:
            return pack(8, 4, 4, 0);
        case 60:
            return pack(10, 0, 2, 4);
        case 61:
            return pack(10, 0, 4, 2);
        case 70:
            return pack(12, 0, 2, 2);
        case 90:
            return pack(4, 0, 6, 6);
        default:
            return pack(14, 0, 1, 1);  // 100
    }
}

// The weights of a pixel's four output pixels (top left, top right, bottom left, bottom right).
struct alignas(16) WeightRow {
    uint32_t Quadrant[4];
};

// Per pattern and value of the pixel's four edge-pair test bits, the row of its output weights.
// Only 445 of the 4096 rows differ, so they are kept once: both tables stay in the first-level
// cache when the patterns vary.
struct WeightTables {
    std::array<std::array<uint16_t, 16>, 256> RowOf{};
    std::array<WeightRow, 512> Rows{};
    std::size_t RowCount = 0;
};

// Value codes as 0 to 11, so that four of them name a row.
constexpr uint32_t CodeNumber(int code) {
    constexpr int codes[] = {0, 10, 11, 12, 20, 21, 22, 60, 61, 70, 90, 100};
    uint32_t n = 0;
    while (codes[n] != code) ++n;
    return n;
}

constexpr int CodeFor(const OutputRule& rule, uint32_t tests) {
    const bool differ = rule.Pair == Always || ((tests >> rule.Pair) & 1u) != 0;
    return differ ? rule.IfDiffer : rule.IfSimilar;
}

// Built when the program starts: as a constant expression it takes the compiler half a minute.
WeightTables BuildWeights() {
    WeightTables t;
    std::array<uint16_t, 12 * 12 * 12 * 12> rowOfCodes{};  // row number + 1, 0 while unused
    for (std::size_t pattern = 0; pattern < 256; ++pattern)
        for (uint32_t tests = 0; tests < 16; ++tests) {
            const PatternRule& rule = Rules.Rules[pattern];
            const int codes[4] = {CodeFor(rule.TopLeft, tests), CodeFor(rule.TopRight, tests),
                                  CodeFor(rule.BottomLeft, tests), CodeFor(rule.BottomRight, tests)};
            std::size_t key = 0;
            for (int code : codes) key = 12 * key + CodeNumber(code);
            if (rowOfCodes[key] == 0) {
                if (t.RowCount == t.Rows.size())
                    std::abort();  // the table is fixed, so this cannot happen once it has run
                t.Rows[t.RowCount] =
                    WeightRow{{WeightsOf(codes[0]), WeightsOf(codes[1]), WeightsOf(codes[2]), WeightsOf(codes[3])}};
                rowOfCodes[key] = static_cast<uint16_t>(++t.RowCount);
            }
            t.RowOf[pattern][tests] = static_cast<uint16_t>(rowOfCodes[key] - 1);
        }
    return t;
}

const WeightTables Weights = BuildWeights();

const WeightRow& WeightsOfPixel(uint32_t pattern, uint32_t tests) {
    return Weights.Rows[Weights.RowOf[pattern][tests & 15u]];
}

VELNAR_TARGET_AVX2_BEGIN
// Compiled for AVX2 throughout; Apply checks the CPU before taking this path.
using Octet32 = uint32_t __attribute__((vector_size(32)));

Octet32 Load8(const uint32_t* p) { return (Octet32)_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

void Store8(uint32_t* p, Octet32 v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), (__m256i)v); }

// The packed blend with looked-up weights, in sixteenths; T is one pixel or several. A w5 weight
// of 16 (the pixel itself) keeps w5's fourth byte, as the rule's plain copy does.
template <class T>
VELNAR_KERNEL T WeightedBlend(T weights, T w5, T c, T a, T b) {
    constexpr uint32_t colour = 0x00FFFFFF, low = 0x0F0F0F;
    const T k5 = weights & 0xFFu, kc = (weights >> 8) & 0xFFu, ka = (weights >> 16) & 0xFFu, kb = weights >> 24;
    const T w5c = w5 & colour, cc = c & colour, ac = a & colour, bc = b & colour;
    const T sum = k5 * w5c + kc * cc + ka * ac + kb * bc;
    const T remainder = (k5 * (w5c & low) + kc * (cc & low) + ka * (ac & low) + kb * (bc & low)) & low;
    return ((sum - remainder) >> 4) | (w5 & ~colour & (0u - (k5 >> 4)));
}

// One pixel of the wide path, with the row pointers and column offsets of its neighbours.
VELNAR_KERNEL void WeightedPixel(const uint32_t* up, const uint32_t* mid, const uint32_t* down, std::ptrdiff_t left,
                                 std::ptrdiff_t right, uint32_t pattern, uint32_t tests, uint32_t* top,
                                 uint32_t* bottom) {
    const uint32_t* const w = WeightsOfPixel(pattern, tests).Quadrant;
    const uint32_t w5 = mid[0];
    top[0] = WeightedBlend(w[0], w5, up[left], mid[left], up[0]);
    top[1] = WeightedBlend(w[1], w5, up[right], up[0], mid[right]);
    bottom[0] = WeightedBlend(w[2], w5, down[left], down[0], mid[left]);
    bottom[1] = WeightedBlend(w[3], w5, down[right], mid[right], down[0]);
}

// Output pixels of one frame row: eight pixels at a time inside the frame, one at a time in the
// edge columns and in rows too narrow for a run of eight.
void WeightedRowAvx2(const uint32_t* up, const uint32_t* mid, const uint32_t* down, const uint8_t* patterns,
                     const uint8_t* tests, std::size_t width, uint32_t* top, uint32_t* bottom) {
    const auto single = [&](std::size_t x) {
        WeightedPixel(up + x, mid + x, down + x, x == 0 ? 0 : -1, x + 1 == width ? 0 : 1, patterns[x], tests[x],
                      top + 2 * x, bottom + 2 * x);
    };
    // Each pixel's output depends on its own neighbourhood alone, so the last run of eight may
    // overlap the one before it.
    const auto eight = [&](std::size_t x) {
        __m256i rows[4];
        for (int i = 0; i < 4; ++i) {
            const auto weightRow = [&](std::size_t at) {
                return _mm_load_si128(reinterpret_cast<const __m128i*>(&WeightsOfPixel(patterns[at], tests[at])));
            };
            rows[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(weightRow(x + i)), weightRow(x + i + 4), 1);
        }
        const __m256i low01 = _mm256_unpacklo_epi32(rows[0], rows[1]), low23 = _mm256_unpacklo_epi32(rows[2], rows[3]);
        const __m256i high01 = _mm256_unpackhi_epi32(rows[0], rows[1]),
                      high23 = _mm256_unpackhi_epi32(rows[2], rows[3]);
        const Octet32 topLeftWeights = (Octet32)_mm256_unpacklo_epi64(low01, low23);
        const Octet32 topRightWeights = (Octet32)_mm256_unpackhi_epi64(low01, low23);
        const Octet32 bottomLeftWeights = (Octet32)_mm256_unpacklo_epi64(high01, high23);
        const Octet32 bottomRightWeights = (Octet32)_mm256_unpackhi_epi64(high01, high23);

        const Octet32 w1 = Load8(up + x - 1), w2 = Load8(up + x), w3 = Load8(up + x + 1);
        const Octet32 w4 = Load8(mid + x - 1), w5 = Load8(mid + x), w6 = Load8(mid + x + 1);
        const Octet32 w7 = Load8(down + x - 1), w8 = Load8(down + x), w9 = Load8(down + x + 1);
        const Octet32 topLeft = WeightedBlend(topLeftWeights, w5, w1, w4, w2);
        const Octet32 topRight = WeightedBlend(topRightWeights, w5, w3, w2, w6);
        const Octet32 bottomLeft = WeightedBlend(bottomLeftWeights, w5, w7, w8, w4);
        const Octet32 bottomRight = WeightedBlend(bottomRightWeights, w5, w9, w6, w8);
        Store8(top + 2 * x, __builtin_shufflevector(topLeft, topRight, 0, 8, 1, 9, 2, 10, 3, 11));
        Store8(top + 2 * x + 8, __builtin_shufflevector(topLeft, topRight, 4, 12, 5, 13, 6, 14, 7, 15));
        Store8(bottom + 2 * x, __builtin_shufflevector(bottomLeft, bottomRight, 0, 8, 1, 9, 2, 10, 3, 11));
        Store8(bottom + 2 * x + 8, __builtin_shufflevector(bottomLeft, bottomRight, 4, 12, 5, 13, 6, 14, 7, 15));
    };
    if (width < 10) {
        for (std::size_t x = 0; x < width; ++x) single(x);
        return;
    }
    single(0);
    for (std::size_t x = 1; x + 9 < width; x += 8) eight(x);
    eight(width - 9);
    single(width - 1);
}

// The difference rows sixteen pairs a vector, for rows of at least 33 pixels; narrower ones take
// the four-lane functions above. Results match those word for word: same test, same layout.
using Lanes16 = int16_t __attribute__((vector_size(32)));

__m256i Load32Bytes(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// One colour byte of sixteen pixels, in pixel order: the packs work per half, so the quarters are
// put back in place.
Lanes16 ColourOf16(const uint32_t* pixels, int colour) {
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i low = _mm256_and_si256(_mm256_srli_epi32(Load32Bytes(pixels), 8 * colour), byteMask);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(Load32Bytes(pixels + 8), 8 * colour), byteMask);
    return (Lanes16)_mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8);
}

__m256i PackMasks32(Lanes16 low, Lanes16 high) {
    return _mm256_permute4x64_epi64(_mm256_packs_epi16((__m256i)low, (__m256i)high), 0xD8);
}

Lanes16 DistinctLanes(const ColourPlanes& a, std::size_t i, const ColourPlanes& b, std::size_t j) {
    const auto difference = [&](int colour) {
        return (Lanes16)Load32Bytes(a.Colour[colour] + i) - (Lanes16)Load32Bytes(b.Colour[colour] + j);
    };
    const Lanes16 dB = difference(Blue), dG = difference(Green), dR = difference(Red);
    const Lanes16 brightness = dR + dG + dB;
    const Lanes16 redBlue = dR - dB;
    const Lanes16 green = dG + dG - dR - dB;
    return (brightness > 192) | (brightness < -192) | (redBlue > 28) | (redBlue < -28) | (green > 48) | (green < -48);
}

void Store32Bytes(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// vector(x) for x = 0, 32, ... and once more for the last 32 columns before end (end >= 32).
template <class Vector>
void ByThirtyTwo(std::size_t end, Vector&& vector) {
    for (std::size_t x = 0; x + 32 < end; x += 32) vector(x);
    vector(end - 32);
}

void SplitColoursAvx2(const uint32_t* row, std::size_t width, ColourPlanes planes) {
    std::size_t x = 0;
    for (; x + 16 <= width; x += 16)
        for (int colour : {Blue, Green, Red})
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes.Colour[colour] + x),
                                (__m256i)ColourOf16(row + x, colour));
    for (; x < width; ++x)
        for (int colour : {Blue, Green, Red})
            planes.Colour[colour][x] = static_cast<int16_t>((row[x] >> (8 * colour)) & 0xFFu);
}

void CompareRowsAvx2(const uint32_t* row, const ColourPlanes& rowPlanes, const uint32_t* below,
                     const ColourPlanes& belowPlanes, std::size_t width, DifferenceRows out) {
    if (width < 33) return CompareRows(row, rowPlanes, below, belowPlanes, width, out);
    uint8_t* const vertical = out.Vertical + 1;
    uint8_t* const falling = out.Falling + 1;
    uint8_t* const rising = out.Rising + 1;
    ByThirtyTwo(width, [&](std::size_t x) {
        Store32Bytes(vertical + x, PackMasks32(DistinctLanes(rowPlanes, x, belowPlanes, x),
                                               DistinctLanes(rowPlanes, x + 16, belowPlanes, x + 16)));
    });
    ByThirtyTwo(width - 1, [&](std::size_t x) {
        Store32Bytes(falling + x, PackMasks32(DistinctLanes(rowPlanes, x, belowPlanes, x + 1),
                                              DistinctLanes(rowPlanes, x + 16, belowPlanes, x + 17)));
        Store32Bytes(rising + x, PackMasks32(DistinctLanes(rowPlanes, x + 1, belowPlanes, x),
                                             DistinctLanes(rowPlanes, x + 17, belowPlanes, x + 16)));
    });
    falling[-1] = rising[-1] = vertical[0];
    falling[width - 1] = rising[width - 1] = vertical[width - 1];
}

void CompareWithinRowAvx2(const uint32_t* row, const ColourPlanes& planes, std::size_t width, uint8_t* out) {
    if (width < 33) return CompareWithinRow(row, planes, width, out);
    uint8_t* const across = out + 1;
    ByThirtyTwo(width - 1, [&](std::size_t x) {
        Store32Bytes(across + x, PackMasks32(DistinctLanes(planes, x, planes, x + 1),
                                             DistinctLanes(planes, x + 16, planes, x + 17)));
    });
    across[-1] = across[width - 1] = 0;
}
VELNAR_TARGET_END

}  // namespace

PeldaHq2x::PeldaHq2x(int32_t width, int32_t height) : IVNVideoFilter(width, height) {
    const std::size_t w = static_cast<std::size_t>(Width);
    // About 8192 pixels a tile: enough for most patterns to gather a batch of several four-pixel
    // runs, little enough for the tile's output to stay in cache while the batches write all over it.
    m_tileRows = w == 0 ? 1 : std::clamp<std::size_t>(8192 / w, 1, 64);
    const std::size_t tilePixels = m_tileRows * w;
    m_planes.assign(2 * 3 * w, 0);
    m_differences.assign(7 * (w + 1), 0);
    m_patterns.assign(tilePixels, 0);
    m_tests.assign(tilePixels, 0);
    m_entries.assign(2 * tilePixels, 0);
}

uint32_t* PeldaHq2x::Apply(const uint32_t* source) {
    uint32_t* const output = OutputBuffer.get();
    if (Width == 0 || Height == 0) return output;

    const std::size_t width = static_cast<std::size_t>(Width);
    const std::size_t height = static_cast<std::size_t>(Height);

    // Colour planes of rows y and y + 1 alternate between two slots.
    const auto planes = [this, width](std::size_t y) {
        int16_t* const slot = m_planes.data() + (y % 2) * 3 * width;
        return ColourPlanes{{slot, slot + width, slot + 2 * width}};
    };
    // Difference rows: two sets (the pairs above and below the current row) and the row's own.
    uint8_t* const differences = m_differences.data();
    const std::size_t stride = width + 1;
    const auto differenceRows = [differences, stride](std::size_t set) {
        uint8_t* const base = differences + 3 * stride * set;
        return DifferenceRows{base, base + stride, base + 2 * stride};
    };
    uint8_t* const across = differences + 6 * stride;

    // Above the top row lies the top row itself: its pairs with row 0 are row 0's own.
    SplitColours(source, width, planes(0));
    CompareRows(source, planes(0), source, planes(0), width, differenceRows(0));

    if (ChosenKernel() == VNFilterKernel::Avx2) {
        uint8_t* const patterns = m_patterns.data();
        uint8_t* const tests = m_tests.data();
        for (std::size_t y = 0; y < height; ++y) {
            const uint32_t* const mid = source + y * width;
            const bool last = y + 1 == height;
            const uint32_t* const down = last ? mid : mid + width;
            if (!last) SplitColoursAvx2(down, width, planes(y + 1));
            const DifferenceRows upper = differenceRows(y % 2);
            const DifferenceRows lower = differenceRows((y + 1) % 2);
            CompareRowsAvx2(mid, planes(y), down, last ? planes(y) : planes(y + 1), width, lower);
            CompareWithinRowAvx2(mid, planes(y), width, across);
            BuildPatterns(upper, lower, across, width, patterns, tests);
            uint32_t* const top = output + 4 * width * y;
            WeightedRowAvx2(y == 0 ? mid : mid - width, mid, down, patterns, tests, width, top, top + 2 * width);
        }
        return output;
    }

    for (std::size_t tileTop = 0; tileTop < height; tileTop += m_tileRows) {
        const std::size_t rows = std::min(m_tileRows, height - tileTop);
        uint8_t* const patterns = m_patterns.data();
        uint8_t* const tests = m_tests.data();
        for (std::size_t row = 0; row < rows; ++row) {
            const std::size_t y = tileTop + row;
            const uint32_t* const mid = source + y * width;
            const bool last = y + 1 == height;
            const uint32_t* const down = last ? mid : mid + width;
            if (!last) SplitColours(down, width, planes(y + 1));
            const DifferenceRows upper = differenceRows(y % 2);
            const DifferenceRows lower = differenceRows((y + 1) % 2);
            CompareRows(mid, planes(y), down, last ? planes(y) : planes(y + 1), width, lower);
            CompareWithinRow(mid, planes(y), width, across);
            BuildPatterns(upper, lower, across, width, patterns + row * width, tests + row * width);

            uint8_t* const rowTests = tests + row * width;
            rowTests[0] |= LeftEdge;
            rowTests[width - 1] |= RightEdge;
            if (y == 0 || last)
                for (std::size_t x = 0; x < width; ++x) rowTests[x] |= (y == 0 ? TopEdge : 0) | (last ? BottomEdge : 0);
        }

        // Sort the tile's pixels by pattern, those on the frame's edge in lists of their own.
        const bool firstRowInside = tileTop == 0;
        const bool lastRowInside = tileTop + rows == height;
        const auto isEdgeRow = [&](std::size_t row) {
            return (firstRowInside && row == 0) || (lastRowInside && row + 1 == rows) || width < 3;
        };
        std::array<uint32_t, 256> insideCounts{}, edgeCounts{};
        for (std::size_t row = 0; row < rows; ++row) {
            const uint8_t* const rowPatterns = patterns + row * width;
            if (isEdgeRow(row)) {
                for (std::size_t x = 0; x < width; ++x) ++edgeCounts[rowPatterns[x]];
                continue;
            }
            ++edgeCounts[rowPatterns[0]];
            ++edgeCounts[rowPatterns[width - 1]];
            // Counted by runs: incrementing one counter pixel after pixel would wait on itself.
            uint8_t current = rowPatterns[1];
            uint32_t run = 0;
            for (std::size_t x = 1; x + 1 < width; ++x) {
                if (rowPatterns[x] != current) {
                    insideCounts[current] += run;
                    current = rowPatterns[x];
                    run = 0;
                }
                ++run;
            }
            insideCounts[current] += run;
        }
        // Per pattern: its inside entries, then its edge entries.
        std::array<uint32_t, 256> insideNext, edgeStarts, edgeNext;
        uint32_t total = 0;
        for (std::size_t pattern = 0; pattern < 256; ++pattern) {
            insideNext[pattern] = total;
            total += insideCounts[pattern];
            edgeStarts[pattern] = edgeNext[pattern] = total;
            total += edgeCounts[pattern];
        }
        uint32_t* const entries = m_entries.data();
        const auto place = [entries, width](uint32_t& slot, std::size_t row, std::size_t x) {
            entries[2 * slot] = static_cast<uint32_t>(row * width + x);
            entries[2 * slot + 1] = static_cast<uint32_t>(4 * width * row + 2 * x);
            ++slot;
        };
        for (std::size_t row = 0; row < rows; ++row) {
            const uint8_t* const rowPatterns = patterns + row * width;
            if (isEdgeRow(row)) {
                for (std::size_t x = 0; x < width; ++x) place(edgeNext[rowPatterns[x]], row, x);
                continue;
            }
            place(edgeNext[rowPatterns[0]], row, 0);
            place(edgeNext[rowPatterns[width - 1]], row, width - 1);
            // Runs of one pattern keep its next slot in a register: reloading a slot just stored
            // would stall every pixel of a run.
            uint8_t current = rowPatterns[1];
            uint32_t slot = insideNext[current];
            for (std::size_t x = 1; x + 1 < width; ++x) {
                if (rowPatterns[x] != current) {
                    insideNext[current] = slot;
                    current = rowPatterns[x];
                    slot = insideNext[current];
                }
                place(slot, row, x);
            }
            insideNext[current] = slot;
        }

        const uint32_t* const tileSource = source + tileTop * width;
        uint32_t* const tileOutput = output + 4 * width * tileTop;
        for (std::size_t pattern = 0; pattern < 256; ++pattern) {
            const uint32_t insideStart = edgeStarts[pattern] - insideCounts[pattern];
            const uint32_t insideCount = insideCounts[pattern];
            const uint32_t edgeCount = edgeNext[pattern] - edgeStarts[pattern];
            if (insideCount == 0 && edgeCount == 0) continue;
            const Batch batch{tileSource,
                              tileOutput,
                              static_cast<std::ptrdiff_t>(width),
                              tests,
                              entries + 2 * insideStart,
                              insideCount,
                              entries + 2 * edgeStarts[pattern],
                              edgeCount};
            Dispatch[pattern](batch);
        }
    }
    return output;
}

bool PeldaHq2x::Differ(uint32_t a, uint32_t b) { return Distinct(a, b); }

uint32_t PeldaHq2x::Blend31(uint32_t w5, uint32_t a) { return Blend<3, 1, 0, 2>(w5, a, a); }

uint32_t PeldaHq2x::Blend211(uint32_t w5, uint32_t a, uint32_t b) { return Blend<2, 1, 1, 2>(w5, a, b); }

uint32_t PeldaHq2x::Blend521(uint32_t w5, uint32_t a, uint32_t b) { return Blend<5, 2, 1, 3>(w5, a, b); }

uint32_t PeldaHq2x::Blend611(uint32_t w5, uint32_t a, uint32_t b) { return Blend<6, 1, 1, 3>(w5, a, b); }

uint32_t PeldaHq2x::Blend233(uint32_t w5, uint32_t a, uint32_t b) { return Blend<2, 3, 3, 3>(w5, a, b); }

uint32_t PeldaHq2x::Blend1411(uint32_t w5, uint32_t a, uint32_t b) { return Blend<14, 1, 1, 4>(w5, a, b); }
