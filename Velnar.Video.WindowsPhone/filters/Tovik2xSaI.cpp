#include "Tovik2xSaI.h"

#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The kernel's pieces run per pixel group; a call between them would spill every mask.
#define VELNAR_KERNEL inline __attribute__((always_inline))

namespace
{
// Sixteen bytes. Holding pixels, it is four adjacent ones; holding the rule's decisions, it is one
// mask byte for each of sixteen adjacent pixels. The single-pixel forms use uint32_t, so the rule
// is written once for both, and its choices are masks rather than branches.
using Quad = uint32_t __attribute__((vector_size(16)));
using SignedQuad = int32_t __attribute__((vector_size(16)));
using Bytes = uint8_t __attribute__((vector_size(16)));
using Halves = uint16_t __attribute__((vector_size(16)));

constexpr uint32_t ColourBytes = 0x00FFFFFF;

template <class T>
T Load(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void Store(void* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// All ones where the whole words are equal, the fourth byte included.
uint32_t Same(uint32_t a, uint32_t b) { return a == b ? ~0u : 0u; }
Quad Same(Quad a, Quad b) { return (Quad)(a == b); }

// For counts of a few units only: the lanes are compared as signed numbers.
uint32_t Greater(uint32_t a, uint32_t b) { return a > b ? ~0u : 0u; }
Quad Greater(Quad a, Quad b) { return (Quad)((SignedQuad)a > (SignedQuad)b); }

bool AnyLane(uint32_t mask) { return mask != 0; }
bool AnyLane(Quad mask)
{
    uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

template <class T>
T Pick(T mask, T ifSet, T ifClear)
{
    return (ifSet & mask) | (ifClear & ~mask);
}

// Four pixel masks (all ones or zero per pixel) to one byte per pixel, in pixel order.
Quad PackMasks(Quad a, Quad b, Quad c, Quad d)
{
#if defined(__SSE2__)
    const __m128i low = _mm_packs_epi32((__m128i)a, (__m128i)b);
    const __m128i high = _mm_packs_epi32((__m128i)c, (__m128i)d);
    return (Quad)_mm_packs_epi16(low, high);
#else
    const Halves low = __builtin_shufflevector((Halves)a, (Halves)b, 0, 2, 4, 6, 8, 10, 12, 14);
    const Halves high = __builtin_shufflevector((Halves)c, (Halves)d, 0, 2, 4, 6, 8, 10, 12, 14);
    return (Quad)__builtin_shufflevector((Bytes)low, (Bytes)high, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26,
                                         28, 30);
#endif
}

// Mask bytes 4 * Group to 4 * Group + 3 back to pixel masks.
template <int Group>
Quad ExpandMasks(Quad masks)
{
    const Bytes b = (Bytes)masks;
    const Halves h = Group < 2 ? (Halves)__builtin_shufflevector(b, b, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7)
                               : (Halves)__builtin_shufflevector(b, b, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14,
                                                                 14, 15, 15);
    return Group % 2 == 0 ? (Quad)__builtin_shufflevector(h, h, 0, 0, 1, 1, 2, 2, 3, 3)
                          : (Quad)__builtin_shufflevector(h, h, 4, 4, 5, 5, 6, 6, 7, 7);
}

// A stored mask byte as the mask of one pixel, or sixteen stored bytes as they are.
template <class M>
M LoadMask(const uint8_t* p)
{
    if constexpr (sizeof(M) == sizeof(uint32_t))
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
    else
        return Load<M>(p);
}

// Subtracting the low bits first leaves every byte's sum divisible, so no byte disturbs the next.
template <class T>
T MeanOf2(T a, T b)
{
    a &= ColourBytes;
    b &= ColourBytes;
    return (a + b - ((a ^ b) & 0x010101u)) >> 1;
}

template <class T>
T MeanOf4(T a, T b, T c, T d)
{
    a &= ColourBytes;
    b &= ColourBytes;
    c &= ColourBytes;
    d &= ColourBytes;
    const T low = ((a & 0x030303u) + (b & 0x030303u) + (c & 0x030303u) + (d & 0x030303u)) & 0x030303u;
    return (a + b + c + d - low) >> 2;
}

// Equality masks (one byte, 0xFF or 0, per pair) of one frame row r, from -1 to Height, with
// its neighbours. Entry i is for column c = i - 1: Across (c, r) : (c + 1, r); Down (c, r) :
// (c, r + 1); Falling (c, r) : (c + 1, r + 1); Rising (c + 1, r) : (c, r + 1).
struct EqualityRow
{
    uint8_t* Across;
    uint8_t* Down;
    uint8_t* Falling;
    uint8_t* Rising;
};

// Masks of four adjacent pixel pairs of each kind, from column i - 1 on.
struct EqualityQuads
{
    Quad Across, Down, Falling, Rising;
};

VELNAR_KERNEL EqualityQuads CompareQuads(const uint32_t* top, const uint32_t* bottom, std::size_t i)
{
    const Quad here = Load<Quad>(top + i), right = Load<Quad>(top + i + 1);
    const Quad below = Load<Quad>(bottom + i), belowRight = Load<Quad>(bottom + i + 1);
    return {Same(here, right), Same(here, below), Same(here, belowRight), Same(right, below)};
}

// top and bottom: work-buffer rows r and r + 1, from column -1; columns: -1 to Width.
void CompareRows(const uint32_t* top, const uint32_t* bottom, std::size_t columns, EqualityRow out)
{
    std::size_t i = 0;
    for (; i + 16 <= columns; i += 16)
    {
        const EqualityQuads q0 = CompareQuads(top, bottom, i);
        const EqualityQuads q1 = CompareQuads(top, bottom, i + 4);
        const EqualityQuads q2 = CompareQuads(top, bottom, i + 8);
        const EqualityQuads q3 = CompareQuads(top, bottom, i + 12);
        Store(out.Across + i, PackMasks(q0.Across, q1.Across, q2.Across, q3.Across));
        Store(out.Down + i, PackMasks(q0.Down, q1.Down, q2.Down, q3.Down));
        Store(out.Falling + i, PackMasks(q0.Falling, q1.Falling, q2.Falling, q3.Falling));
        Store(out.Rising + i, PackMasks(q0.Rising, q1.Rising, q2.Rising, q3.Rising));
    }
    for (; i < columns; ++i)
    {
        out.Across[i] = top[i] == top[i + 1] ? 0xFF : 0;
        out.Down[i] = top[i] == bottom[i] ? 0xFF : 0;
        out.Falling[i] = top[i] == bottom[i + 1] ? 0xFF : 0;
        out.Rising[i] = top[i + 1] == bottom[i] ? 0xFF : 0;
    }
}

// The rows around frame row y: pixel rows y - 1 to y + 2 and equality rows y - 1 to y + 1.
// Column c is entry c + 1 of every row.
struct Neighbourhood
{
    const uint32_t* Above;
    const uint32_t* Row;
    const uint32_t* Below;
    const uint32_t* Below2;
    EqualityRow Upper;
    EqualityRow Middle;
    EqualityRow Lower;
};

// Where each product takes a source pixel rather than a mean, and where the vote decides.
template <class M>
struct Decision
{
    M RightA, RightB, LowerA, LowerC, CentreA, CentreB, Voting;
};

// Pixel A at column x and its neighbourhood:
//   I E F J
//   G A B K
//   H C D L
//   M N O .
template <class M>
VELNAR_KERNEL Decision<M> Decide(const Neighbourhood& n, std::size_t x)
{
    const auto equal = [x](const uint8_t* row, std::ptrdiff_t column) { return LoadMask<M>(row + x + 1 + column); };

    // The four cases: the main diagonal A-D equal or not, the other diagonal B-C equal or not.
    const M mainDiagonal = equal(n.Middle.Falling, 0);  // A : D
    const M antiDiagonal = equal(n.Middle.Rising, 0);   // B : C
    const M flat = equal(n.Middle.Across, 0);           // A : B
    const M flatBlock = mainDiagonal & antiDiagonal & flat;
    const M sameAF = equal(n.Upper.Rising, 0);
    const M sameAH = equal(n.Middle.Rising, -1);
    const M sameAI = equal(n.Upper.Falling, -1);
    const M sameBE = equal(n.Upper.Falling, 0);
    const M sameCG = equal(n.Middle.Falling, -1);

    // rightKeepsA needs B != E and rightTakesB needs B == E, so at most one holds; likewise for
    // the lower pair with C and G. That lets the four cases fold into a few masks.
    const M rightKeepsA = equal(n.Middle.Down, 0) & sameAF & equal(n.Upper.Rising, 1) & ~sameBE;  // A:C, B:J
    const M rightTakesB = sameBE & equal(n.Middle.Down, 1) & sameAI & ~sameAF;                    // B:D
    const M lowerKeepsA = flat & sameAH & equal(n.Lower.Rising, -1) & ~sameCG;                    // C:M
    const M lowerTakesC = sameCG & equal(n.Lower.Across, 0) & sameAI & ~sameAH;                   // C:D

    const M edgeAE_BL = equal(n.Upper.Down, 0) & equal(n.Middle.Falling, 1);
    const M edgeBF_AH = equal(n.Upper.Down, 1) & sameAH;
    const M edgeAG_CO = equal(n.Middle.Across, -1) & equal(n.Lower.Falling, 0);
    const M edgeCH_AF = equal(n.Lower.Across, -1) & sameAF;

    return {
        (~antiDiagonal & (rightKeepsA | (mainDiagonal & edgeAE_BL))) | flatBlock,
        ~mainDiagonal & (rightTakesB | (antiDiagonal & edgeBF_AH)),
        (~antiDiagonal & (lowerKeepsA | (mainDiagonal & edgeAG_CO))) | flatBlock,
        ~mainDiagonal & (lowerTakesC | (antiDiagonal & edgeCH_AF)),
        mainDiagonal & (~antiDiagonal | flat),
        antiDiagonal & ~mainDiagonal,
        mainDiagonal & antiDiagonal & ~flat,
    };
}

// Both diagonals equal, of two colours: the eight outer neighbours vote in pairs. A pair wholly of
// one colour marks the other as a thin line crossing the block, and the line wins the centre.
// Returns where A wins and where B wins; where neither does, the centre is the four-pixel mean.
template <class T>
VELNAR_KERNEL std::pair<T, T> Vote(const Neighbourhood& n, std::size_t x, T A, T B)
{
    const T E = Load<T>(n.Above + x + 1), F = Load<T>(n.Above + x + 2);
    const T G = Load<T>(n.Row + x), K = Load<T>(n.Row + x + 3);
    const T H = Load<T>(n.Below + x), L = Load<T>(n.Below + x + 3);
    const T N = Load<T>(n.Below2 + x + 1), O = Load<T>(n.Below2 + x + 2);
    const auto bothOf = [](T colour, T p, T q) { return Same(colour, p) & Same(colour, q) & 1u; };
    const T pairsOfA = bothOf(A, G, E) + bothOf(A, K, F) + bothOf(A, H, N) + bothOf(A, L, O);
    const T pairsOfB = bothOf(B, G, E) + bothOf(B, K, F) + bothOf(B, H, N) + bothOf(B, L, O);
    return {Greater(pairsOfB, pairsOfA), Greater(pairsOfA, pairsOfB)};
}

// mayVote false: no pixel of the group needs the vote.
template <class T>
VELNAR_KERNEL void Combine(const Neighbourhood& n, std::size_t x, Decision<T> d, bool mayVote, uint32_t* top,
                           uint32_t* bottom)
{
    const T A = Load<T>(n.Row + x + 1), B = Load<T>(n.Row + x + 2);
    const T C = Load<T>(n.Below + x + 1), D = Load<T>(n.Below + x + 2);
    if (mayVote && AnyLane(d.Voting))
    {
        const auto [winsA, winsB] = Vote(n, x, A, B);
        d.CentreA |= d.Voting & winsA;
        d.CentreB |= d.Voting & winsB;
    }
    const T right = Pick(d.RightA, A, Pick(d.RightB, B, MeanOf2(A, B)));
    const T lower = Pick(d.LowerA, A, Pick(d.LowerC, C, MeanOf2(A, C)));
    const T lowerRight = Pick(d.CentreA, A, Pick(d.CentreB, B, MeanOf4(A, B, C, D)));

    if constexpr (sizeof(T) == sizeof(uint32_t))
    {
        top[0] = A;
        top[1] = right;
        bottom[0] = lower;
        bottom[1] = lowerRight;
    }
    else
    {
        Store(top, __builtin_shufflevector(A, right, 0, 4, 1, 5));
        Store(top + 4, __builtin_shufflevector(A, right, 2, 6, 3, 7));
        Store(bottom, __builtin_shufflevector(lower, lowerRight, 0, 4, 1, 5));
        Store(bottom + 4, __builtin_shufflevector(lower, lowerRight, 2, 6, 3, 7));
    }
}

// Four of the sixteen pixels one Decide covered.
template <int Group>
VELNAR_KERNEL void CombineGroup(const Neighbourhood& n, std::size_t x, const Decision<Quad>& d, bool mayVote,
                                uint32_t* top, uint32_t* bottom)
{
    const std::size_t column = x + 4 * Group;
    const Decision<Quad> group{ExpandMasks<Group>(d.RightA),  ExpandMasks<Group>(d.RightB),
                               ExpandMasks<Group>(d.LowerA),  ExpandMasks<Group>(d.LowerC),
                               ExpandMasks<Group>(d.CentreA), ExpandMasks<Group>(d.CentreB),
                               mayVote ? ExpandMasks<Group>(d.Voting) : Quad{}};
    Combine<Quad>(n, column, group, mayVote, top + 2 * column, bottom + 2 * column);
}
} // namespace

Tovik2xSaI::Tovik2xSaI(int32_t width, int32_t height)
    : IVNVideoFilter(width, height, WorkBorder{1, 1, 2, 2})
    , m_equalities(3 * 4 * (static_cast<std::size_t>(width) + 2))
{
}

uint32_t* Tovik2xSaI::Apply(const uint32_t* source)
{
    uint32_t* const output = OutputBuffer.get();
    if (Width == 0 || Height == 0)
        return output;

    const std::size_t width = static_cast<std::size_t>(Width);
    const std::size_t height = static_cast<std::size_t>(Height);
    const std::size_t pitch = width + 3;    // pixels
    const std::size_t columns = width + 2;  // equality entries: columns -1 to Width
    uint32_t* const work = WorkBuffer.get();

    // The border is never written, so it stays black.
    for (std::size_t y = 0; y < height; ++y)
        std::memcpy(work + (y + 1) * pitch + 1, source + y * width, width * sizeof(uint32_t));

    // Frame row r (from -1) is work row r + 1, and its equalities use ring slot (r + 1) % 3.
    uint8_t* const ring = m_equalities.data();
    const auto equalities = [ring, columns](std::size_t workRow) {
        uint8_t* const slot = ring + (workRow % 3) * 4 * columns;
        return EqualityRow{slot, slot + columns, slot + 2 * columns, slot + 3 * columns};
    };
    const auto compare = [&](std::size_t workRow) {
        CompareRows(work + workRow * pitch, work + (workRow + 1) * pitch, columns, equalities(workRow));
    };
    compare(0);
    compare(1);

    for (std::size_t y = 0; y < height; ++y)
    {
        compare(y + 2);
        const uint32_t* const above = work + y * pitch;
        const Neighbourhood n{above, above + pitch, above + 2 * pitch, above + 3 * pitch,
                              equalities(y), equalities(y + 1), equalities(y + 2)};
        uint32_t* const top = output + 4 * width * y;
        uint32_t* const bottom = top + 2 * width;

        std::size_t x = 0;
        for (; x + 16 <= width; x += 16)
        {
            const Decision<Quad> d = Decide<Quad>(n, x);
            // Rare outside large two-colour areas, so the vote is skipped unless some pixel needs it.
            const bool mayVote = AnyLane(d.Voting);
            CombineGroup<0>(n, x, d, mayVote, top, bottom);
            CombineGroup<1>(n, x, d, mayVote, top, bottom);
            CombineGroup<2>(n, x, d, mayVote, top, bottom);
            CombineGroup<3>(n, x, d, mayVote, top, bottom);
        }
        for (; x < width; ++x)
            Combine<uint32_t>(n, x, Decide<uint32_t>(n, x), true, top + 2 * x, bottom + 2 * x);
    }
    return output;
}

uint32_t Tovik2xSaI::Mean2(uint32_t a, uint32_t b)
{
    return MeanOf2(a, b);
}

uint32_t Tovik2xSaI::Mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return MeanOf4(a, b, c, d);
}
