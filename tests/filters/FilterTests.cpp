// Direct checks of the filters' edge cases, blends and difference test; the reference vectors
// (FilterVectorTests.cpp) cover the rules themselves.

#include "PeldaHq2x.h"
#include "Tovik2xSaI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

// Counts every allocation in this binary, so a test can show that Apply makes none.
// Sanitizer builds keep their own allocator and count nothing.
namespace {
// In sanitizer builds this stays 0, so the allocation check in ApplyReusesItsBuffers compares 0
// with 0 and passes.
std::size_t g_allocations = 0;
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

// The array form of new and the standard containers' default allocator come through here, so they
// are counted as well.
void* operator new(std::size_t size) {
    ++g_allocations;
    // malloc may return null for a size of 0, but operator new must return a usable pointer or
    // throw, so an empty request asks for one byte.
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

// Replaced together with operator new: the memory comes from malloc and has to go back through
// free.
void operator delete(void* p) noexcept { std::free(p); }

// The sized form, which compilers may call when they know the size. free does not need it, but
// without this overload the replacement would be incomplete.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {
using namespace Velnar::Video;
struct FilterKind {
    const char* Name;
    std::unique_ptr<IVNVideoFilter> (*Make)(int32_t width, int32_t height);
    bool BlackBeyondFrame;  // neighbours outside the frame read as black rather than the edge
};

// A constructor has no address, so this wrapper gives the table a plain function pointer for each
// filter type and returns the result as the common interface.
template <class Filter>
std::unique_ptr<IVNVideoFilter> MakeFilter(int32_t width, int32_t height) {
    return std::make_unique<Filter>(width, height);
}

// The tests that loop over this table pick up a filter added here. Its last field must match how
// the filter treats the border, because two tests compute their expected pixels from it.
const FilterKind Filters[] = {
    {"hq2x", &MakeFilter<PeldaHq2x>, false},
    {"2xSaI", &MakeFilter<Tovik2xSaI>, true},
};

// The standard fixes the output of mt19937, so a seed gives the same frame everywhere. The mask
// decides how many colours can occur: 0x00000081 leaves two bits and so four values, 0, 1, 0x80
// and 0x81.
std::vector<uint32_t> RandomFrame(int32_t width, int32_t height, uint32_t seed, uint32_t mask = 0x00FFFFFF) {
    std::mt19937 random(seed);
    std::vector<uint32_t> frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (uint32_t& p : frame) p = static_cast<uint32_t>(random()) & mask;
    return frame;
}

// Copies the pixels out, because Apply returns the filter's own output buffer, which the next
// Apply overwrites. The copy also outlives a filter that was made just for the call.
std::vector<uint32_t> Filtered(IVNVideoFilter& filter, const std::vector<uint32_t>& frame) {
    const uint32_t* const out = filter.Apply(frame.data());
    return {out, out + static_cast<std::size_t>(filter.OutputWidth) * static_cast<std::size_t>(filter.OutputHeight)};
}

// Per-byte half, rounded down.
constexpr uint32_t Half(uint32_t c) { return (c >> 1) & 0x7F7F7F; }

TEST(VideoFilters, OneColourFrames) {
    // hq2x gives the colour everywhere. 2xSaI meets its black border on the right and at the bottom:
    // the last output column and row are half the colour, the bottom-right pixel is black.
    struct Case {
        const char* Name;
        int32_t Width;
        int32_t Height;
        uint32_t Colour;
        std::vector<uint32_t> FourthBytes;  // cycled over the frame
    };
    const Case cases[] = {
        {"1x1", 1, 1, 0x336699, {0}},
        {"5x3", 5, 3, 0x336699, {0}},
        {"one column", 1, 7, 0xFFFFFF, {0}},
        {"one row", 9, 1, 0x010101, {0}},
        {"8x6, whole vectors only", 8, 6, 0xFE02FF, {0}},
        // Operands whose fourth bytes differ must not carry into red.
        {"mixed fourth bytes", 7, 5, 0x336699, {0x00, 0x01, 0x80, 0xFF, 0x7F}},
        {"mixed fourth bytes, white", 6, 3, 0xFFFFFF, {0x03, 0xFE, 0x01}},
    };
    for (const Case& c : cases)
        for (const FilterKind& kind : Filters) {
            std::vector<uint32_t> frame(static_cast<std::size_t>(c.Width) * static_cast<std::size_t>(c.Height));
            // The shift binds tighter than the OR, so only the extra byte moves to the top. In the
            // 7 x 5 frame the five bytes start two places further on in each row, so vertical
            // neighbours differ as well.
            for (std::size_t i = 0; i < frame.size(); ++i)
                frame[i] = c.Colour | c.FourthBytes[i % c.FourthBytes.size()] << 24;

            const std::unique_ptr<IVNVideoFilter> filter = kind.Make(c.Width, c.Height);
            const std::vector<uint32_t> out = Filtered(*filter, frame);
            const int32_t width = filter->OutputWidth;
            const int32_t height = filter->OutputHeight;
            ASSERT_EQ(width, 2 * c.Width);
            ASSERT_EQ(height, 2 * c.Height);
            // Stops after three wrong pixels for a filter and case, so that a broken filter does
            // not print its whole frame.
            int failures = 0;
            for (int32_t y = 0; y < height && failures < 3; ++y)
                for (int32_t x = 0; x < width && failures < 3; ++x) {
                    const bool lastColumn = x == width - 1;
                    const bool lastRow = y == height - 1;
                    // Half of 0x336699 is 0x19334C: the shift gives 0x19B34C, and the mask removes
                    // the bit that came down from the byte above. For hq2x the colour itself is
                    // expected everywhere.
                    uint32_t expected = c.Colour;
                    if (kind.BlackBeyondFrame && (lastColumn || lastRow))
                        expected = lastColumn && lastRow ? 0 : Half(c.Colour);
                    // The fourth byte is masked off, as this test makes no claim about it in the
                    // output.
                    const uint32_t got = out[static_cast<std::size_t>(y * width + x)] & 0x00FFFFFF;
                    if (got != expected) {
                        ++failures;
                        ADD_FAILURE() << c.Name << ", " << kind.Name << ": output (" << x << ", " << y << ") is 0x"
                                      << std::hex << got << ", expected 0x" << expected;
                    }
                }
        }
}

TEST(VideoFilters, PaddingAsTheEdgeReadsOnlyShiftsTheOutput) {
    // Columns added on the left and a row on top, holding what the filter reads beyond the edge
    // (black for 2xSaI, the edge pixels for hq2x), must not change any output pixel of the frame.
    // Each padding moves the frame's columns between whole four-pixel runs and a row's remainder.
    // Four colours, two of them similar: many equal and similar neighbours.
    constexpr int32_t width = 11, height = 40;
    const std::vector<uint32_t> frame = RandomFrame(width, height, 7, 0x00000081);
    for (const FilterKind& kind : Filters)
        for (int32_t pad : {1, 2, 3, 4, 5, 6, 7}) {
            const int32_t paddedWidth = width + pad;
            std::vector<uint32_t> padded(static_cast<std::size_t>(paddedWidth) * (height + 1));
            // Starting at -1 and -pad covers the added row and columns. With pad 3, the first
            // pixel written is at x = -3, y = -1, which lands on index 0 of the padded frame.
            for (int32_t y = -1; y < height; ++y)
                for (int32_t x = -pad; x < width; ++x) {
                    const bool inside = x >= 0 && y >= 0;
                    // Clamping to 0 is enough because padding is added on the left and on top. For
                    // a pixel inside the frame this is the pixel itself.
                    const uint32_t edge = frame[static_cast<std::size_t>(std::max(y, 0) * width + std::max(x, 0))];
                    padded[static_cast<std::size_t>((y + 1) * paddedWidth + x + pad)] =
                        inside || !kind.BlackBeyondFrame ? edge : 0;
                }

            const std::unique_ptr<IVNVideoFilter> plain = kind.Make(width, height);
            const std::unique_ptr<IVNVideoFilter> shifted = kind.Make(paddedWidth, height + 1);
            const std::vector<uint32_t> expected = Filtered(*plain, frame);
            const std::vector<uint32_t> got = Filtered(*shifted, padded);
            // One added source row makes two output rows and each added column two output columns,
            // so output pixel (x, y) is looked up at (x + 2 * pad, y + 2).
            for (int32_t y = 0; y < 2 * height; ++y)
                for (int32_t x = 0; x < 2 * width; ++x)
                    ASSERT_EQ(got[static_cast<std::size_t>((y + 2) * 2 * paddedWidth + x + 2 * pad)],
                              expected[static_cast<std::size_t>(y * 2 * width + x)])
                        << kind.Name << ", padding " << pad << ": output (" << x << ", " << y << ")";
        }
}

TEST(Tovik2xSaI, EvenOutputPixelsAreTheSource) {
    struct Case {
        int32_t Width;
        int32_t Height;
        uint32_t Seed;
    };
    // Few colours make the rule's equal-pixel cases common; the fourth byte must survive the copy.
    const Case cases[] = {{1, 1, 1}, {3, 5, 2}, {8, 8, 3}, {13, 7, 4}};
    for (const Case& c : cases) {
        // The mask keeps one red and one blue bit, which makes four colours, and three bits of the
        // fourth byte. Pixels of the same colour can therefore still differ as whole words.
        std::vector<uint32_t> frame = RandomFrame(c.Width, c.Height, c.Seed, 0x83010001);
        Tovik2xSaI filter(c.Width, c.Height);
        const std::vector<uint32_t> out = Filtered(filter, frame);
        // Source pixel (x, y) is expected unchanged at output (2x, 2y), the top left of its 2 x 2
        // block.
        for (int32_t y = 0; y < c.Height; ++y)
            for (int32_t x = 0; x < c.Width; ++x)
                ASSERT_EQ(out[static_cast<std::size_t>(2 * y * filter.OutputWidth + 2 * x)],
                          frame[static_cast<std::size_t>(y * c.Width + x)])
                    << c.Width << "x" << c.Height << " at (" << x << ", " << y << ")";
    }
}

TEST(Tovik2xSaI, MeansRoundEachByteDown) {
    struct Case {
        const char* Name;
        uint32_t Got;
        uint32_t Expected;
    };
    // Worked by byte: 0xFF and 0xFE sum to 509, and half of that rounds down to 254, 0xFE. For
    // four values, 3 x 255 + 252 = 1017, a quarter of which is 254.25 and again gives 0xFE. In the
    // last row, 0x99 twice and two zeros give 306 / 4 = 76, 0x4C.
    const Case cases[] = {
        {"half of a colour", Tovik2xSaI::Mean2(0x336699, 0), 0x19334C},
        {"odd sums", Tovik2xSaI::Mean2(0x010203, 0x000100), 0x000101},
        {"no carry between bytes", Tovik2xSaI::Mean2(0xFFFFFF, 0xFEFEFE), 0xFEFEFE},
        {"fourth bytes left out", Tovik2xSaI::Mean2(0x01336699, 0x00000000), 0x19334C},
        {"four, remainders 2", Tovik2xSaI::Mean4(0x030201, 0x000102, 0x010003, 0x020100), 0x010101},
        {"four, remainders 3", Tovik2xSaI::Mean4(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFCFCFC), 0xFEFEFE},
        {"four, fourth bytes left out", Tovik2xSaI::Mean4(0xFF336699, 0x01000000, 0x7F336699, 0), 0x19334C},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Got, c.Expected) << c.Name;
}

TEST(PeldaHq2x, BlendsWeightW5First) {
    constexpr uint32_t white = 0xFFFFFF;
    struct Case {
        const char* Name;
        uint32_t Got;
        uint32_t Expected;
    };
    // A blend is the weighted sum divided by the total of the weights, rounded down. For (2,3,3)
    // the red bytes 0x32, 0x64 and 0x28 give (100 + 300 + 120) / 8 = 65, 0x41. For (14,1,1), (15 x
    // 14 + 255 + 255) / 16 = 45, 0x2D. The two (5,2,1) rows with one white neighbour, 63 against
    // 31, catch the neighbours being swapped.
    const Case cases[] = {
        {"(3,1) white, black", PeldaHq2x::Blend31(white, 0), 0xBFBFBF},          // 191
        {"(2,1,1) white, black", PeldaHq2x::Blend211(white, 0, 0), 0x7F7F7F},    // 127
        {"(5,2,1) white, black", PeldaHq2x::Blend521(white, 0, 0), 0x9F9F9F},    // 159
        {"(6,1,1) white, black", PeldaHq2x::Blend611(white, 0, 0), 0xBFBFBF},    // 191
        {"(2,3,3) white, black", PeldaHq2x::Blend233(white, 0, 0), 0x3F3F3F},    // 63
        {"(14,1,1) white, black", PeldaHq2x::Blend1411(white, 0, 0), 0xDFDFDF},  // 223
        {"(2,3,3) mixed bytes", PeldaHq2x::Blend233(0x3264C8, 0x64C800, 0x282828), 0x417341},
        {"(3,1) black w5", PeldaHq2x::Blend31(0, white), 0x3F3F3F},
        {"(5,2,1) first neighbour twice", PeldaHq2x::Blend521(0, white, 0), 0x3F3F3F},
        {"(5,2,1) second neighbour once", PeldaHq2x::Blend521(0, 0, white), 0x1F1F1F},
        {"(14,1,1) no carry between bytes", PeldaHq2x::Blend1411(0x0F0F0F, white, white), 0x2D2D2D},
        {"(2,1,1) fourth bytes left out", PeldaHq2x::Blend211(0x01336699, 0x80336699, 0xFF336699), 0x336699},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Got, c.Expected) << c.Name;
}

TEST(PeldaHq2x, DifferenceThresholds) {
    struct Case {
        const char* Name;
        uint32_t A;
        uint32_t B;
        bool Differ;
    };
    // The rows fit three limits on the channel differences. Their sum may reach 192: grey 64 gives
    // 192, and 65 + 64 + 64 = 193 differs. Red minus blue may reach 28 either way. Twice green
    // minus red and blue may reach 48: green 24 gives 48, and lowering red by one makes it 49,
    // which differs.
    const Case cases[] = {
        {"grey 64", 0x505050, 0x101010, false},
        {"grey 65", 0x515151, 0x101010, true},
        {"red 65, green and blue 64: sum 193", 0x414040, 0, true},
        {"red 28", 0x9C8080, 0x808080, false},
        {"red 29", 0x9D8080, 0x808080, true},
        {"green 24", 0x809880, 0x808080, false},
        {"green 25", 0x809980, 0x808080, true},
        {"green 24, red -1", 0x7F9880, 0x808080, true},
        {"blue 20", 0x808094, 0x808080, false},
        {"blue 28", 0x80809C, 0x808080, false},
        {"blue 29", 0x80809D, 0x808080, true},
        {"equal", 0x123456, 0x123456, false},
        {"fourth byte only", 0xFF336699, 0x00336699, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PeldaHq2x::Differ(c.A, c.B), c.Differ) << c.Name;
        // Swapping the operands flips the sign of each difference, so this catches a limit that is
        // tested on one side alone.
        EXPECT_EQ(PeldaHq2x::Differ(c.B, c.A), c.Differ) << c.Name << ", operands swapped";
    }
}

TEST(VideoFilters, EmptyFramesCopyNothing) {
    struct Case {
        int32_t Width;
        int32_t Height;
    };
    const Case cases[] = {{0, 0}, {0, 5}, {7, 0}};
    for (const Case& c : cases)
        for (const FilterKind& kind : Filters) {
            const std::unique_ptr<IVNVideoFilter> filter = kind.Make(c.Width, c.Height);
            // A null source shows that nothing is read.
            EXPECT_EQ(filter->Apply(nullptr), filter->OutputBuffer.get())
                << kind.Name << " " << c.Width << "x" << c.Height;
            // The sizes are doubled even when the frame is empty: 7 x 0 gives an output of 14 x 0
            // with a pitch of 56 bytes, 14 pixels of 4 bytes.
            EXPECT_EQ(filter->OutputWidth, 2 * c.Width) << kind.Name;
            EXPECT_EQ(filter->OutputHeight, 2 * c.Height) << kind.Name;
            EXPECT_EQ(filter->OutputPitch, 8 * c.Width) << kind.Name;
        }
}

TEST(VideoFilters, SaIWorkAreaIsTheFrameInAZeroBorder) {
    // The fields locate frame pixel (0, 0) in the work area; after Apply the area holds the frame
    // as it was given, inside a border of zeros, fourth bytes and all.
    constexpr int32_t width = 37, height = 5;
    const std::vector<uint32_t> frame = RandomFrame(width, height, 12, 0xFFFFFFFF);
    Tovik2xSaI filter(width, height);
    // Each row has one border pixel on the left and two on the right, so the pitch is 40 pixels or
    // 160 bytes. The offset skips one border row and one border pixel: 160 + 4 = 164 bytes.
    EXPECT_EQ(filter.SourcePitch, (width + 3) * 4);
    EXPECT_EQ(filter.SourceOffset, (width + 4) * 4);
    // Before the first Apply the whole area is zero, the part for the frame included.
    EXPECT_EQ(std::vector<uint32_t>(filter.WorkBuffer.get(), filter.WorkBuffer.get() + (width + 3) * (height + 3)),
              std::vector<uint32_t>((width + 3) * (height + 3), 0u));
    filter.Apply(frame.data());
    const uint32_t* const work = filter.WorkBuffer.get();
    for (int32_t row = 0; row < height + 3; ++row)
        for (int32_t column = 0; column < width + 3; ++column) {
            // One border row lies above the frame and two below it. The wider sides match the
            // rule's reach, which goes one pixel back and two pixels forward in both directions.
            const bool inside = row >= 1 && row <= height && column >= 1 && column <= width;
            const uint32_t expected = inside ? frame[static_cast<std::size_t>((row - 1) * width + column - 1)] : 0u;
            ASSERT_EQ(work[row * (width + 3) + column], expected) << "row " << row << ", column " << column;
        }
}

TEST(VideoFilters, ApplyReusesItsBuffers) {
    constexpr int32_t width = 13, height = 7;
    const std::vector<uint32_t> first = RandomFrame(width, height, 10);
    const std::vector<uint32_t> second = RandomFrame(width, height, 11, 0x00C0C0C0);
    for (const FilterKind& kind : Filters) {
        // A filter that has seen no other frame supplies the expected result, so anything left
        // over from first in the reused filter shows up as a difference.
        const std::unique_ptr<IVNVideoFilter> fresh = kind.Make(width, height);
        const std::vector<uint32_t> expected = Filtered(*fresh, second);

        const std::unique_ptr<IVNVideoFilter> filter = kind.Make(width, height);
        // Taken after the filter is built, since construction may allocate. The vector copy used
        // for the comparison allocates too, so it has to stay below the count check.
        const std::size_t before = g_allocations;
        const uint32_t* const a = filter->Apply(first.data());
        const uint32_t* const b = filter->Apply(second.data());
        EXPECT_EQ(g_allocations, before) << kind.Name << ": Apply allocated";
        EXPECT_EQ(a, b) << kind.Name;
        EXPECT_EQ(b, filter->OutputBuffer.get()) << kind.Name;
        EXPECT_EQ(std::vector<uint32_t>(b, b + expected.size()), expected)
            << kind.Name << ": the second result depends on the first frame";
    }
}

// Pixels drawn from a few random colours: runs of equal and of similar neighbours, which the
// rules treat apart from noise. Fourth bytes vary unless fourthBytes is false.
std::vector<uint32_t> PaletteFrame(int32_t width, int32_t height, uint32_t seed, std::size_t colours,
                                   bool fourthBytes) {
    std::mt19937 random(seed);
    // The palette is drawn first and the pixels then pick from it with the same generator, so the
    // seed alone fixes both.
    std::vector<uint32_t> palette(colours);
    for (uint32_t& c : palette) c = static_cast<uint32_t>(random()) & (fourthBytes ? 0xFFFFFFFF : 0x00FFFFFF);
    std::vector<uint32_t> frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (uint32_t& p : frame) p = palette[random() % colours];
    return frame;
}

TEST(VideoFilters, KernelsAgree) {
    // The wider kernels against the SSE2 one: on sizes around their vector widths and run
    // boundaries, then on random sizes, among them single rows and columns and widths that are
    // no multiple of a vector; on noise, on frames of few similar colours and of few random ones,
    // with and without fourth bytes.
    const VNFilterKernel chosen = IVNVideoFilter::ChosenKernel();
    struct Size {
        int32_t Width;
        int32_t Height;
    };
    std::vector<Size> sizes;
    // Eighteen widths by three heights give 54 fixed sizes; the loop below adds 120 random ones.
    for (int32_t width : {1, 2, 3, 8, 9, 10, 11, 16, 17, 31, 32, 33, 34, 35, 47, 64, 65, 77})
        for (int32_t height : {1, 2, 5}) sizes.push_back({width, height});
    std::mt19937 randomSizes(2024);
    for (int i = 0; i < 120; ++i) {
        // The two draws happen in the order they are declared, so the sizes are the same in every
        // run. a lies in 1 to 300 and b in 1 to 24.
        const int32_t a = 1 + static_cast<int32_t>(randomSizes() % 300),
                      b = 1 + static_cast<int32_t>(randomSizes() % 24);
        // Out of every eight sizes, two are single rows, two are single columns, one is narrow and
        // tall, and three are wide and low.
        switch (i % 4) {
            case 0: sizes.push_back({a, 1}); break;
            case 1: sizes.push_back({1, a}); break;
            default: sizes.push_back(i % 8 == 2 ? Size{b, a} : Size{a, b}); break;
        }
    }
    struct Content {
        const char* Name;
        std::vector<uint32_t> (*Make)(int32_t width, int32_t height, uint32_t seed);
    };
    const Content contents[] = {
        {"four colours", [](int32_t w, int32_t h, uint32_t seed) { return RandomFrame(w, h, seed, 0x00000081); }},
        {"near colours", [](int32_t w, int32_t h, uint32_t seed) { return RandomFrame(w, h, seed, 0x00C3C3C3); }},
        {"noise", [](int32_t w, int32_t h, uint32_t seed) { return RandomFrame(w, h, seed); }},
        {"noise, whole words", [](int32_t w, int32_t h, uint32_t seed) { return RandomFrame(w, h, seed, 0xFFFFFFFF); }},
        {"four colours, varying fourth bytes",
         [](int32_t w, int32_t h, uint32_t seed) { return RandomFrame(w, h, seed, 0x81000081); }},
        {"three random colours",
         [](int32_t w, int32_t h, uint32_t seed) { return PaletteFrame(w, h, seed, 3, false); }},
        {"six random colours, varying fourth bytes",
         [](int32_t w, int32_t h, uint32_t seed) { return PaletteFrame(w, h, seed, 6, true); }},
    };
    // Raised before each frame, so no two combinations share a seed; the failure message prints it
    // together with the size and content, which is enough to rebuild the frame.
    uint32_t seed = 100;
    for (VNFilterKernel kernel : {VNFilterKernel::Avx2}) {
        // A processor that cannot run the wider kernel skips it here, because the ASSERT on
        // forcing it would otherwise fail.
        if (!IVNVideoFilter::KernelSupported(kernel)) continue;
        for (const FilterKind& kind : Filters)
            for (const Size& size : sizes)
                for (const Content& content : contents) {
                    const int32_t width = size.Width, height = size.Height;
                    const std::vector<uint32_t> frame = content.Make(width, height, ++seed);
                    // The kernel is forced before the filter is made and again before the second
                    // one, so the construction and the Apply of each result run under the same
                    // setting.
                    ASSERT_TRUE(IVNVideoFilter::ForceKernelForTest(VNFilterKernel::Sse2));
                    const std::vector<uint32_t> expected = Filtered(*kind.Make(width, height), frame);
                    ASSERT_TRUE(IVNVideoFilter::ForceKernelForTest(kernel));
                    const std::vector<uint32_t> got = Filtered(*kind.Make(width, height), frame);
                    for (std::size_t i = 0; i < got.size(); ++i)
                        ASSERT_EQ(got[i], expected[i])
                            << kind.Name << " " << width << "x" << height << ", " << content.Name << ", seed " << seed
                            << ": output (" << i % (2 * width) << ", " << i / (2 * width) << ")";
                }
    }
    // The forced kernel is a setting of the class, not of one filter, so the one found at the
    // start is put back for later tests.
    IVNVideoFilter::ForceKernelForTest(chosen);
}

// 2xSaI written plainly, one pixel at a time from its 4 x 4 neighbourhood, to check the kernels
// against: border pixels 0, means of the colour bytes rounded down with a fourth byte of 0.
uint32_t ByteMean(std::initializer_list<uint32_t> pixels) {
    uint32_t mean = 0;
    // Stops after the third byte, which leaves the fourth at 0. Each byte is summed in a full
    // word, so four times 255 = 1020 cannot spill into its neighbour. For 0x336699 and 0 the
    // result is 0x19334C.
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sum = 0;
        for (uint32_t p : pixels) sum += (p >> shift) & 0xFF;
        mean |= sum / static_cast<uint32_t>(pixels.size()) << shift;
    }
    return mean;
}

std::vector<uint32_t> PlainSaI(const std::vector<uint32_t>& frame, int32_t width, int32_t height) {
    // Everything outside the frame reads as 0, the same as the zero border in the filter's work
    // area.
    const auto at = [&](int32_t x, int32_t y) {
        return x < 0 || y < 0 || x >= width || y >= height ? 0u : frame[static_cast<std::size_t>(y) * width + x];
    };
    // Both of a pair equal to b counts +1, both equal to a -1.
    const auto vote = [](uint32_t a, uint32_t b, uint32_t p, uint32_t q) {
        // The order of the arguments gives the sign: a pair equal to b votes +1, a pair equal to a
        // votes -1, and a mixed pair counts 0. The calls below are made with A and B different, so
        // one pair cannot score both ways.
        return (p == b && q == b ? 1 : 0) - (p == a && q == a ? 1 : 0);
    };
    std::vector<uint32_t> out(static_cast<std::size_t>(4) * width * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The letters form the rows I E F J, G A B K, H C D L and M N O, with A as the source
            // pixel. The sixteenth position, at (x + 2, y + 2), plays no part. The comparisons
            // below use whole words, so two pixels that differ only in the fourth byte count as
            // different.
            const uint32_t I = at(x - 1, y - 1), E = at(x, y - 1), F = at(x + 1, y - 1), J = at(x + 2, y - 1);
            const uint32_t G = at(x - 1, y), A = at(x, y), B = at(x + 1, y), K = at(x + 2, y);
            const uint32_t H = at(x - 1, y + 1), C = at(x, y + 1), D = at(x + 1, y + 1), L = at(x + 2, y + 1);
            const uint32_t M = at(x - 1, y + 2), N = at(x, y + 2), O = at(x + 1, y + 2);
            // The means are the starting point, and a branch below replaces one only when its
            // pattern matches. A pixel kept from a mean has a fourth byte of 0, while one copied
            // from a source pixel keeps that pixel's byte.
            uint32_t right = ByteMean({A, B}), lower = ByteMean({A, C}), centre = ByteMean({A, B, C, D});
            // One equal diagonal, A and D, is taken as an edge: the centre becomes A without a
            // mean. The right and lower pixels follow only if further neighbours continue the
            // pattern, and otherwise stay means.
            if (A == D && B != C) {
                if ((A == E && B == L) || (A == C && A == F && B != E && B == J)) right = A;
                if ((A == G && C == O) || (A == B && A == H && G != C && C == M)) lower = A;
                centre = A;
            } else if (B == C && A != D) {
                // The mirror case on the B and C diagonal. C equals B here, so writing C to the
                // lower pixel gives the same value as B.
                if ((B == F && A == H) || (B == E && B == D && A != F && A == I)) right = B;
                if ((C == H && A == F) || (C == G && C == D && A != H && A == I)) lower = C;
                centre = B;
            } else if (A == D && B == C) {
                // Both diagonals are equal. If all four pixels match, the means must still be
                // replaced, because they would drop the fourth byte.
                if (A == B) {
                    right = lower = centre = A;
                } else {
                    // A checkerboard: four outer pairs vote, so r lies between -4 and 4. Votes for
                    // B make the centre A, which picks the colour less common around the square.
                    // With all eight outer pixels equal to B, r is 4 and the centre is A. A tie
                    // keeps the mean, and right and lower stay means in each case.
                    const int r = vote(A, B, G, E) + vote(A, B, K, F) + vote(A, B, H, N) + vote(A, B, L, O);
                    if (r > 0) centre = A;
                    if (r < 0) centre = B;
                }
            } else {
                // With neither diagonal equal, the centre keeps the mean of four and only the
                // right and lower pixels can take a source colour.
                if (A == C && A == F && B != E && B == J)
                    right = A;
                else if (B == E && B == D && A != F && A == I)
                    right = B;
                if (A == B && A == H && G != C && C == M)
                    lower = A;
                else if (C == G && C == D && A != H && A == I)
                    lower = C;
            }
            // Output rows are 2 * width long, so the block starts at 2y * 2 * width + 2x. For
            // width 3 and pixel (1, 1) that is 14, and the block covers 14, 15, 20 and 21. The
            // leading size_t makes the product run in that type.
            uint32_t* const top = out.data() + (static_cast<std::size_t>(2) * y * 2 * width + 2 * x);
            top[0] = A;
            top[1] = right;
            top[2 * width] = lower;
            top[2 * width + 1] = centre;
        }
    return out;
}

TEST(Tovik2xSaI, MatchesThePlainRule) {
    // Frames of few colours reach every case and the vote often; noise checks the means.
    struct Case {
        const char* Name;
        int32_t Width;
        int32_t Height;
        std::vector<uint32_t> (*Make)(int32_t width, int32_t height, uint32_t seed);
    };
    const Case cases[] = {
        {"two colours", 67, 9, [](int32_t w, int32_t h, uint32_t s) { return PaletteFrame(w, h, s, 2, false); }},
        {"three colours, fourth bytes", 33, 17,
         [](int32_t w, int32_t h, uint32_t s) { return PaletteFrame(w, h, s, 3, true); }},
        {"five colours", 130, 6, [](int32_t w, int32_t h, uint32_t s) { return PaletteFrame(w, h, s, 5, false); }},
        {"four near colours", 41, 23,
         [](int32_t w, int32_t h, uint32_t s) { return RandomFrame(w, h, s, 0x81000081); }},
        {"noise, whole words", 77, 5,
         [](int32_t w, int32_t h, uint32_t s) { return RandomFrame(w, h, s, 0xFFFFFFFF); }},
        {"one column", 1, 40, [](int32_t w, int32_t h, uint32_t s) { return PaletteFrame(w, h, s, 2, false); }},
        {"one row", 45, 1, [](int32_t w, int32_t h, uint32_t s) { return PaletteFrame(w, h, s, 2, true); }},
    };
    const VNFilterKernel chosen = IVNVideoFilter::ChosenKernel();
    for (VNFilterKernel kernel : {VNFilterKernel::Sse2, VNFilterKernel::Avx2}) {
        // Forcing returns false for a kernel that cannot be used, and that kernel is then left
        // out.
        if (!IVNVideoFilter::ForceKernelForTest(kernel)) continue;
        for (const Case& c : cases)
            for (uint32_t seed = 1; seed <= 20; ++seed) {
                const std::vector<uint32_t> frame = c.Make(c.Width, c.Height, seed);
                Tovik2xSaI filter(c.Width, c.Height);
                const std::vector<uint32_t> got = Filtered(filter, frame);
                const std::vector<uint32_t> expected = PlainSaI(frame, c.Width, c.Height);
                for (std::size_t i = 0; i < got.size(); ++i)
                    ASSERT_EQ(got[i], expected[i])
                        << c.Name << ", seed " << seed << ", kernel " << static_cast<int>(kernel) << ": output ("
                        << i % (2 * c.Width) << ", " << i / (2 * c.Width) << ")";
            }
    }
    IVNVideoFilter::ForceKernelForTest(chosen);
}

TEST(VideoFilters, RejectsSizesThatDoNotFit) {
    constexpr int32_t maxInt = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* Name;
        int32_t Width;
        int32_t Height;
        // The two expectations part in the last row alone, where the output is empty but the
        // bordered copy is too large.
        bool Hq2xThrows;
        bool SaIThrows;
    };
    // 16384 doubles to 32768, and 32768 x 32768 x 4 is exactly 2^32 bytes, the first size refused
    // in that row. A zero height does not excuse the widest row, since doubling maxInt leaves
    // Int32. In the last row the doubled height is 2^31 - 2, which still fits, so hq2x accepts it.
    const Case cases[] = {
        {"negative width", -1, 4, true, true},
        {"negative height", 4, -1, true, true},
        {"most negative", std::numeric_limits<int32_t>::min(), 1, true, true},
        {"output of exactly 2^32 bytes", 16384, 16384, true, true},
        {"output product beyond 64 bits if unchecked", maxInt, maxInt, true, true},
        {"output row beyond Int32", maxInt, 0, true, true},
        {"output height beyond Int32", 0, maxInt, true, true},
        // Empty output, but 2xSaI's bordered copy would need 12 x (2^30 + 2) bytes.
        {"work buffer only", 0, (1 << 30) - 1, false, true},
    };
    for (const Case& c : cases) {
        // EXPECT_THROW wants exactly this exception type, so a constructor that tried the
        // allocation and failed with bad_alloc would not pass. The sizes have to be checked before
        // memory is requested.
        if (c.Hq2xThrows)
            EXPECT_THROW(PeldaHq2x(c.Width, c.Height), std::invalid_argument) << c.Name;
        else
            EXPECT_NO_THROW(PeldaHq2x(c.Width, c.Height)) << c.Name;
        if (c.SaIThrows)
            EXPECT_THROW(Tovik2xSaI(c.Width, c.Height), std::invalid_argument) << c.Name;
        else
            EXPECT_NO_THROW(Tovik2xSaI(c.Width, c.Height)) << c.Name;
    }
}
}  // namespace
