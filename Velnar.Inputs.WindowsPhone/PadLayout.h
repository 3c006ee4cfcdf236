// The on-screen pad's layout as plain numbers: where each control lies, the touch zones
// (sub-areas) in layout order, the three regions that group them, and the shapes the
// pad draws. Positions are device-independent pixels of the renderer's logical area.
#pragma once

#include <platform/D2D1.h>
#include <platform/Foundation.h>

#include <array>
#include <cstdint>

namespace Velnar::Inputs {

// What the layout reads of the pad's properties.
struct PadSettings {
    float controlScale = 1.0f;  // 0.75 to 1.25; anything else (NaN too) is brought back into range
    int32_t verticalOffsetPercent = 0;
    bool mirrored = false;
    int32_t shoulderMode = 0;
    int32_t faceButtonCount = 2;
    int32_t faceButtonStyle = 0;
    int32_t extraButtonCount = 2;
    int32_t extraButtonPlacement = 0;
    int32_t rotation = 0;
    // The first entries of ButtonIds (the layout reads at most seven) and the vector's size;
    // an empty vector means the layout's own ids.
    std::array<int32_t, 7> buttonIds{};
    uint32_t buttonIdCount = 0;
};

class PadLayout {
public:
    static constexpr int32_t kRegions = 3;
    // Four d-pad zones, bar L, six face buttons, bar R and two extra bars: the most any
    // combination of the properties asks for.
    static constexpr int32_t kMaxSubAreas = 14;
    static constexpr int32_t kCrossCorners = 12;
    static constexpr int32_t kNoButton = -1;  // a zone that presses nothing

    struct Region {
        plat::Rect bounds;  // the union of its sub-areas; empty when it has none
        int32_t first;      // sub-area indices, both included; empty when last < first
        int32_t last;
    };
    struct SubArea {
        int32_t buttonId;  // VNGamepadButtons id 0-19, or kNoButton
        plat::Rect rect;
    };
    // A control other than the cross, in the order the union adds them: bar L, bar R,
    // the face buttons in table order, the extra bars.
    struct Shape {
        bool circle;
        int32_t subArea;  // the control's sub-area index
        plat::D2D1_ELLIPSE ellipse;
        plat::D2D1_ROUNDED_RECT bar;
    };

    // The state before any layout: the default properties' ranges, no bounds, not valid.
    PadLayout();

    // Lays out an area of width x height. A negative or non-finite size throws
    // std::invalid_argument.
    static PadLayout Make(const PadSettings& settings, float width, float height, bool landscape);

    bool Valid() const noexcept { return valid_; }
    const Region& RegionAt(int32_t index) const noexcept { return regions_[static_cast<size_t>(index)]; }
    int32_t SubAreaCount() const noexcept { return subAreaCount_; }
    const SubArea& SubAreaAt(int32_t index) const noexcept { return subAreas_[static_cast<size_t>(index)]; }
    const std::array<plat::D2D1_POINT_2F, kCrossCorners>& Cross() const noexcept { return cross_; }
    int32_t ShapeCount() const noexcept { return shapeCount_; }
    const Shape& ShapeAt(int32_t index) const noexcept { return shapes_[static_cast<size_t>(index)]; }
    // The four-button layout colours its faces: FaceColour(k) of face k (0 green,
    // 1 yellow, 2 blue, 3 red).
    bool ColourFaces() const noexcept { return colourFaces_; }
    int32_t FaceColour(int32_t k) const noexcept { return faceColour_[static_cast<size_t>(k)]; }

    // The region a finger at p belongs to: the last of bars, faces, d-pad with a sub-area
    // containing p; failing that the first region whose bounds contain p; else -1. No
    // region before a valid layout.
    int32_t FindRegion(plat::Point p) const noexcept;

    // Edges included; an empty or non-finite rectangle contains nothing.
    static bool Contains(const plat::Rect& r, plat::Point p) noexcept;

private:
    void AddSubArea(int32_t index, int32_t buttonId, plat::Rect rect, int32_t region);
    void AddBar(int32_t index, int32_t buttonId, plat::Rect bar, float radius, plat::Rect hit, int32_t region);
    void AddCircle(int32_t index, int32_t buttonId, plat::D2D1_POINT_2F centre, float radius, plat::Rect hit);

    bool valid_ = false;
    std::array<Region, kRegions> regions_;
    std::array<SubArea, kMaxSubAreas> subAreas_{};
    int32_t subAreaCount_ = 0;
    std::array<plat::D2D1_POINT_2F, kCrossCorners> cross_{};
    std::array<Shape, kMaxSubAreas> shapes_{};
    int32_t shapeCount_ = 0;
    std::array<int32_t, 4> faceColour_{};
    bool colourFaces_ = false;
};

}  // namespace Velnar::Inputs
