#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace Velnar::Video {

// The instruction sets the filter kernels are built for; SSE2 is the x86-64 baseline.
enum class VNFilterKernel {
    Sse2,
    Avx2,
};

// A 2x pixel-art scaler between a frame and the bitmap the renderer draws. Pixels are 32-bit
// words whose bytes, from the lowest, are blue, green, red and a fourth byte. A filter is made
// for one frame size; a new size means a new filter.
class IVNVideoFilter {
public:
    virtual ~IVNVideoFilter() = default;

    IVNVideoFilter(const IVNVideoFilter&) = delete;
    IVNVideoFilter& operator=(const IVNVideoFilter&) = delete;

    // Reads exactly Width x Height pixels from source, rows of Width pixels without gaps, and
    // returns OutputBuffer, which the filter keeps and overwrites at the next call.
    virtual uint32_t* Apply(const uint32_t* source) = 0;

    virtual int32_t ScaleFactor() const { return 2; }

    // The kernel every Apply runs: the widest this CPU supports, unless the test seam chose another.
    static VNFilterKernel ChosenKernel() { return KernelChoice(); }

    static bool KernelSupported(VNFilterKernel kernel) {
        return kernel == VNFilterKernel::Sse2 || __builtin_cpu_supports("avx2");
    }

    // Test seam: tests and benchmarks force each kernel the CPU can run, so that every path is
    // checked; the product never calls it. Process-wide and unsynchronised: call it only while no
    // filter runs. Returns false, changing nothing, when the CPU lacks the kernel's instructions.
    static bool ForceKernelForTest(VNFilterKernel kernel) {
        if (!KernelSupported(kernel)) return false;
        KernelChoice() = kernel;
        return true;
    }

    const int32_t Width;
    const int32_t Height;
    const int32_t SourceOffset;  // bytes from the start of the area the kernel reads to pixel (0, 0)
    const int32_t SourcePitch;   // bytes from one row of that area to the next
    const int32_t OutputWidth;
    const int32_t OutputHeight;
    const int32_t OutputPitch;  // bytes
    // The filters' arrays start on a cache line, so that a filter can lay its rows out on line
    // boundaries and its vector loads split no line they need not.
    static constexpr std::align_val_t PixelAlignment{64};
    template <class T>
    struct FreeAligned {
        void operator()(T* values) const { ::operator delete[](values, PixelAlignment); }
    };
    template <class T>
    using AlignedArray = std::unique_ptr<T[], FreeAligned<T>>;
    using PixelArray = AlignedArray<uint32_t>;

    const PixelArray WorkBuffer;  // the filter's bordered copy of the frame, or none
    const PixelArray OutputBuffer;

protected:
    // An array of count zeroed values.
    template <class T>
    static AlignedArray<T> MakeAligned(std::size_t count) {
        return AlignedArray<T>(new (PixelAlignment) T[count]());
    }

    // Pixels of border around the frame's copy in WorkBuffer; no border means no WorkBuffer.
    struct WorkBorder {
        uint16_t Left;
        uint16_t Top;
        uint16_t Right;
        uint16_t Bottom;
    };

    // Throws std::invalid_argument for a negative size, or for one whose buffers would need more
    // than 2^32 - 1 bytes or whose byte fields would not fit an Int32; nothing is allocated then.
    IVNVideoFilter(int32_t width, int32_t height, WorkBorder border = {})
        : IVNVideoFilter(PlanLayout(width, height, border)) {}

private:
    static VNFilterKernel& KernelChoice() {
        static VNFilterKernel choice =
            KernelSupported(VNFilterKernel::Avx2) ? VNFilterKernel::Avx2 : VNFilterKernel::Sse2;
        return choice;
    }

    struct Layout {
        int32_t Width;
        int32_t Height;
        int32_t SourceOffset;
        int32_t SourcePitch;
        std::size_t WorkPixels;  // 0: no WorkBuffer
        std::size_t OutputPixels;
    };

    explicit IVNVideoFilter(const Layout& layout)
        : Width(layout.Width),
          Height(layout.Height),
          SourceOffset(layout.SourceOffset),
          SourcePitch(layout.SourcePitch),
          OutputWidth(2 * layout.Width),
          OutputHeight(2 * layout.Height),
          OutputPitch(8 * layout.Width),
          WorkBuffer(layout.WorkPixels != 0 ? MakePixels(layout.WorkPixels) : nullptr),
          OutputBuffer(MakePixels(layout.OutputPixels)) {}

    // Zeroed: a work buffer's border stays black.
    static PixelArray MakePixels(std::size_t count) { return MakeAligned<uint32_t>(count); }

    static Layout PlanLayout(int32_t width, int32_t height, WorkBorder border) {
        constexpr uint64_t maxField = std::numeric_limits<int32_t>::max();
        constexpr uint64_t maxBytes = std::numeric_limits<uint32_t>::max();
        if (width < 0 || height < 0) throw std::invalid_argument("video filter: negative frame size");

        // Bounding the row first keeps every product below 2^63.
        const uint64_t w = static_cast<uint32_t>(width);
        const uint64_t h = static_cast<uint32_t>(height);
        if (8 * w > maxField || 2 * h > maxField || 16 * w * h > maxBytes)
            throw std::invalid_argument("video filter: output buffer too large");

        Layout layout{width, height, 0, static_cast<int32_t>(4 * w), 0, static_cast<std::size_t>(4 * w * h)};
        const bool bordered = border.Left != 0 || border.Top != 0 || border.Right != 0 || border.Bottom != 0;
        if (bordered) {
            const uint64_t rowPixels = w + border.Left + border.Right;
            const uint64_t rows = h + border.Top + border.Bottom;
            const uint64_t offset = 4 * (border.Top * rowPixels + border.Left);
            if (4 * rowPixels > maxField || offset > maxField || 4 * rowPixels * rows > maxBytes)
                throw std::invalid_argument("video filter: work buffer too large");
            layout.SourcePitch = static_cast<int32_t>(4 * rowPixels);
            layout.SourceOffset = static_cast<int32_t>(offset);
            layout.WorkPixels = static_cast<std::size_t>(rowPixels * rows);
        }
        return layout;
    }
};

}  // namespace Velnar::Video
