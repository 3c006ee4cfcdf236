// Both filters against the reference outputs, word for word, for every frame in the vector directory.

#include "PeldaHq2x.h"
#include "Tovik2xSaI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

struct Frame {
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint32_t> Pixels;
};

// Little-endian u32 width and height, then the pixels; the host is little-endian like the format.
Frame ReadFrame(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char header[8];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header))
        throw std::runtime_error("short header: " + path.string());
    Frame frame;
    frame.Width = header[0] | header[1] << 8 | header[2] << 16 | uint32_t(header[3]) << 24;
    frame.Height = header[4] | header[5] << 8 | header[6] << 16 | uint32_t(header[7]) << 24;
    const uint64_t pixels = uint64_t(frame.Width) * frame.Height;
    if (fs::file_size(path) != 8 + 4 * pixels)
        throw std::runtime_error("size does not match the header: " + path.string());
    frame.Pixels.resize(static_cast<std::size_t>(pixels));
    if (!file.read(reinterpret_cast<char*>(frame.Pixels.data()), std::streamsize(pixels * 4)))
        throw std::runtime_error("short pixel data: " + path.string());
    return frame;
}

fs::path VectorDirectory() {
    if (const char* dir = std::getenv("VELNAR_FILTER_VECTORS"); dir != nullptr && *dir != '\0') return dir;
    return VELNAR_FILTER_VECTORS_DIR;
}

std::vector<fs::path> SourceFrames(const fs::path& dir) {
    std::vector<fs::path> frames;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
        if (entry.is_regular_file() && entry.path().extension() == ".in") frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end());
    return frames;
}

std::string Hex(uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << v;
    return s.str();
}

// Empty when the filter reproduces the reference; otherwise what differs first.
template <class Filter>
std::string CompareWithReference(const fs::path& input, const char* extension) {
    const Frame source = ReadFrame(input);
    const Frame expected = ReadFrame(fs::path(input).replace_extension(extension));
    if (uint64_t(expected.Width) != 2 * uint64_t(source.Width) ||
        uint64_t(expected.Height) != 2 * uint64_t(source.Height))
        return "reference is not twice the source size";

    Filter filter(static_cast<int32_t>(source.Width), static_cast<int32_t>(source.Height));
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

template <class Filter>
void CheckAllFrames(const char* extension) {
    const fs::path dir = VectorDirectory();
    const std::vector<fs::path> frames = SourceFrames(dir);
    ASSERT_FALSE(frames.empty()) << "no *.in frames in " << dir << " (set VELNAR_FILTER_VECTORS)";
    for (const fs::path& input : frames) {
        std::string failure;
        try {
            failure = CompareWithReference<Filter>(input, extension);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        EXPECT_TRUE(failure.empty()) << input.stem().string() << extension << ": " << failure;
    }
}

// Every kernel this CPU can run must reproduce the references.
template <class Filter>
void CheckAllKernels(const char* extension) {
    const VNFilterKernel chosen = IVNVideoFilter::ChosenKernel();
    for (VNFilterKernel kernel : {VNFilterKernel::Sse2, VNFilterKernel::Avx2}) {
        if (!IVNVideoFilter::ForceKernel(kernel)) continue;
        SCOPED_TRACE(kernel == VNFilterKernel::Sse2 ? "SSE2 kernel" : "AVX2 kernel");
        CheckAllFrames<Filter>(extension);
    }
    IVNVideoFilter::ForceKernel(chosen);
}

TEST(FilterVectors, Hq2xMatchesReference) { CheckAllKernels<PeldaHq2x>(".hq2x"); }

TEST(FilterVectors, TwoXSaIMatchesReference) { CheckAllKernels<Tovik2xSaI>(".2xsai"); }
}  // namespace
