// Both filters against the reference outputs, word for word, for every frame in the vector directory.

#include "PeldaHq2x.h"
#include "Tovik2xSaI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {
using namespace Velnar::Video;
namespace fs = std::filesystem;

struct Frame {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint32_t> Pixels;
};

// Little-endian u32 width and height, then the pixels; the host is little-endian like the format.
Frame ReadFrame(const fs::path& path) {
    // A file that cannot be opened ends up in the same throw as one shorter than eight bytes,
    // because read on a failed stream reports failure.
    std::ifstream file(path, std::ios::binary);
    unsigned char header[8];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header))
        throw std::runtime_error("short header: " + path.string());
    Frame frame;
    // The top byte is widened to uint32_t before its shift: an unsigned char promotes to signed
    // int, which 0x80 << 24 does not fit. Header bytes 00 01 00 00 give 256.
    frame.Width = header[0] | header[1] << 8 | header[2] << 16 | uint32_t(header[3]) << 24;
    frame.Height = header[4] | header[5] << 8 | header[6] << 16 | uint32_t(header[7]) << 24;
    const uint64_t pixels = uint64_t(frame.Width) * frame.Height;
    // The length must match exactly, so trailing bytes are refused as well as missing ones. A 2 x
    // 2 frame has to be 8 + 16 = 24 bytes long. The test stands before the resize, so a mismatch
    // is reported without reserving the pixel memory.
    if (fs::file_size(path) != 8 + 4 * pixels)
        throw std::runtime_error("size does not match the header: " + path.string());
    frame.Pixels.resize(static_cast<std::size_t>(pixels));
    if (!file.read(reinterpret_cast<char*>(frame.Pixels.data()), std::streamsize(pixels * 4)))
        throw std::runtime_error("short pixel data: " + path.string());
    return frame;
}

// A variable that is set but empty counts as unset and falls back to the compiled-in directory.
// The case list and HasFrames both ask here, so they look at the same place.
fs::path VectorDirectory() {
    if (const char* dir = std::getenv("VELNAR_FILTER_VECTORS"); dir != nullptr && *dir != '\0') return dir;
    return VELNAR_FILTER_VECTORS_DIR;
}

std::vector<fs::path> SourceFrames(const fs::path& dir) {
    std::vector<fs::path> frames;
    std::error_code error;
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception. That matters because the list is built outside the test bodies, where no try
    // block would turn the exception into a failure; HasFrames reports the empty list.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
        if (entry.is_regular_file() && entry.path().extension() == ".in") frames.push_back(entry.path());
    // Directory iteration has no specified order, so sorting keeps the order of the cases the same
    // between runs and machines.
    std::sort(frames.begin(), frames.end());
    return frames;
}

std::string Hex(uint32_t v) {
    std::ostringstream s;
    // setw holds for the next output only, so it has to come directly before v. 255 prints as
    // 0x000000FF.
    s << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << v;
    return s.str();
}

// Empty when the filter reproduces the reference; otherwise what differs first.
template <class Filter>
std::string CompareWithReference(const fs::path& input, const char* extension) {
    const Frame source = ReadFrame(input);
    // The reference lies beside the input under the same stem, frame.in next to frame.hq2x.
    // replace_extension changes the path it is called on, hence the copy.
    const Frame expected = ReadFrame(fs::path(input).replace_extension(extension));
    // The loops below index the filter's output by the reference's size, so the sizes have to
    // agree first. Widening to 64 bits keeps the doubling from wrapping.
    if (uint64_t(expected.Width) != 2 * uint64_t(source.Width) ||
        uint64_t(expected.Height) != 2 * uint64_t(source.Height))
        return "reference is not twice the source size";

    Filter filter(static_cast<int32_t>(source.Width), static_cast<int32_t>(source.Height));
    // Apply receives a bare pointer, so the filter knows the frame's size only from its
    // constructor. The output is read as packed rows of twice the source width.
    const uint32_t* const got = filter.Apply(source.Pixels.data());
    for (uint32_t y = 0; y < expected.Height; ++y)
        for (uint32_t x = 0; x < expected.Width; ++x) {
            const uint32_t want = expected.Pixels[std::size_t(y) * expected.Width + x];
            const uint32_t have = got[std::size_t(y) * expected.Width + x];
            if (want != have)
                return "first difference at output (" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                       Hex(want) + ", got " + Hex(have);
        }
    return {};
}

struct VectorCase {
    std::string Name;  // filter_kernel_vector
    // A plain function pointer lets one case type serve both filters, with the filter class fixed
    // inside CompareHq2x and Compare2xSaI.
    std::string (*Compare)(const fs::path& input);
    VNFilterKernel Kernel;
    fs::path Input;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.Name; }

std::string CompareHq2x(const fs::path& input) { return CompareWithReference<PeldaHq2x>(input, ".hq2x"); }

std::string Compare2xSaI(const fs::path& input) { return CompareWithReference<Tovik2xSaI>(input, ".2xsai"); }

// Test names take letters, digits and underscores only.
std::string NamePart(std::string s) {
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

// Every frame with each filter and each kernel, whether or not this CPU runs it (such cases skip).
std::vector<VectorCase> VectorCases() {
    std::vector<VectorCase> cases;
    // Each frame yields four cases, two filters by two kernels; frame-1.in gives hq2x_sse2_frame_1
    // among them.
    for (const fs::path& input : SourceFrames(VectorDirectory()))
        for (const auto& [filterName, compare] : {std::pair{"hq2x", &CompareHq2x}, std::pair{"2xsai", &Compare2xSaI}})
            for (const auto& [kernel, kernelName] :
                 {std::pair{VNFilterKernel::Sse2, "sse2"}, std::pair{VNFilterKernel::Avx2, "avx2"}})
                cases.push_back({std::string(filterName) + "_" + kernelName + "_" + NamePart(input.stem().string()),
                                 compare, kernel, input});
    return cases;
}

class FilterVectors : public ::testing::TestWithParam<VectorCase> {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, while TearDown still does. The kernel
        // is forced here, before the body constructs its filter.
        if (!IVNVideoFilter::ForceKernelForTest(GetParam().Kernel)) GTEST_SKIP() << "the CPU lacks this kernel";
    }
    void TearDown() override { IVNVideoFilter::ForceKernelForTest(chosen_); }

private:
    // Read when the fixture is constructed, which GoogleTest does anew for every case and before
    // SetUp forces a kernel. TearDown puts this value back, so one case's kernel does not carry
    // over to the next.
    VNFilterKernel chosen_ = IVNVideoFilter::ChosenKernel();
};

TEST_P(FilterVectors, MatchesReference) {
    std::string failure;
    // A throw from ReadFrame becomes the failure text, so unreadable files and pixel differences
    // are both reported with the frame's name.
    try {
        failure = GetParam().Compare(GetParam().Input);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    EXPECT_TRUE(failure.empty()) << GetParam().Input.filename().string() << ": " << failure;
}

INSTANTIATE_TEST_SUITE_P(Reference, FilterVectors, ::testing::ValuesIn(VectorCases()),
                         [](const ::testing::TestParamInfo<VectorCase>& test) { return test.param.Name; });

// Without frames the cases above would pass by being none.
TEST(FilterVectorDirectory, HasFrames) {
    const fs::path dir = VectorDirectory();
    EXPECT_FALSE(SourceFrames(dir).empty()) << "no *.in frames in " << dir << " (set VELNAR_FILTER_VECTORS)";
}
}  // namespace
