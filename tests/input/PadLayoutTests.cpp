// The on-screen pad's layout as plain numbers: the 480 x 800 defaults, margin, scale
// and lift, the ids of the d-pad and face buttons, shoulder bars, face counts, extra
// bars, mirroring, the tables' size for every configuration, and which region a finger
// belongs to.
#include <PadLayout.h>

#include <Velnar/Engine/Enums.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

using Velnar::Engine::VNGamepadButtons;
using Velnar::Inputs::PadLayout;
using Velnar::Inputs::PadSettings;
using GB = VNGamepadButtons;
using plat::Rect;

constexpr int32_t Id(GB id) { return static_cast<int32_t>(id); }
// Thirds such as 40/3 have no exact float value, and floats near 800 are about 0.00006 apart, so a
// thousandth of a pixel absorbs the rounding without hiding a wrong formula.
constexpr float kTolerance = 1e-3f;

void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.X, expected.X, kTolerance) << what;
    EXPECT_NEAR(actual.Y, expected.Y, kTolerance) << what;
    EXPECT_NEAR(actual.Width, expected.Width, kTolerance) << what;
    EXPECT_NEAR(actual.Height, expected.Height, kTolerance) << what;
}

PadLayout Portrait(const PadSettings& s = {}) { return PadLayout::Make(s, 480, 800, false); }

// The shape of the control at sub-area index, or null.
const PadLayout::Shape* ShapeOf(const PadLayout& l, int32_t index) {
    // Searched, not indexed, because shapes aren't stored in sub-area order: with shoulder bars,
    // shape 1 belongs to sub-area 7. The pointer leads into the layout, so the layout must outlive
    // it.
    for (int32_t i = 0; i < l.ShapeCount(); ++i)
        if (l.ShapeAt(i).subArea == index) return &l.ShapeAt(i);
    return nullptr;
}

Rect BarOf(const PadLayout& l, int32_t index) {
    const PadLayout::Shape* s = ShapeOf(l, index);
    // The negative size matches no expected bar, so a missing shape or a circle fails in
    // ExpectRect instead of dereferencing null.
    if (!s || s->circle) return {0, 0, -1, -1};
    return {s->bar.rect.left, s->bar.rect.top, s->bar.rect.right - s->bar.rect.left,
            s->bar.rect.bottom - s->bar.rect.top};
}

plat::Point Centre(const Rect& r) { return {r.X + r.Width / 2, r.Y + r.Height / 2}; }

// The numbers follow from a unit U of 40, a margin of 25 and a base line at 800 - 40 = 760. Up
// starts at the margin and 4U above the base line (600) and is 3U by 2U. B is centred 2U in from
// the right margin, 480 - 25 - 80 = 375, and 2U up, 680; its 80 x 80 zone therefore starts at
// (335, 640).
TEST(PadLayout, PortraitDefaults) {
    const PadLayout l = Portrait();
    ASSERT_TRUE(l.Valid());
    struct Zone {
        const char* what;
        GB id;
        Rect rect;
    };
    const Zone zones[] = {
        {"up", GB::JOYPAD_UP, {25, 600, 120, 80}},
        {"down", GB::JOYPAD_DOWN, {25, 720, 120, 80}},
        {"left", GB::JOYPAD_LEFT, {-15, 640, 80, 120}},
        {"right", GB::JOYPAD_RIGHT, {105, 640, 80, 120}},
        {"B", GB::JOYPAD_B, {335, 640, 80, 80}},
        {"A", GB::JOYPAD_A, {395, 680, 80, 80}},
        {"Select", GB::JOYPAD_SELECT, {200, 800 - 40.f / 3 * 2, 40, 40}},
        {"Start", GB::JOYPAD_START, {256, 800 - 40.f / 3 * 2, 40, 40}},
    };
    // The order of the sub-areas is fixed and the regions rely on it: four d-pad zones, then the
    // faces, then the bars, each region being an unbroken range of indices.
    ASSERT_EQ(l.SubAreaCount(), 8);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(l.SubAreaAt(i).buttonId, Id(zones[i].id)) << zones[i].what;
        ExpectRect(l.SubAreaAt(i).rect, zones[i].rect, zones[i].what);
    }
    // First and last index, both included.
    const int32_t ranges[3][2] = {{0, 3}, {4, 5}, {6, 7}};
    for (int32_t r = 0; r < 3; ++r) {
        EXPECT_EQ(l.RegionAt(r).first, ranges[r][0]) << r;
        EXPECT_EQ(l.RegionAt(r).last, ranges[r][1]) << r;
    }
    // A region's bounds are the union of its zones and may leave the screen: Left starts at 25 -
    // 40 = -15 and Right ends at 105 + 80 = 185, giving a width of 200.
    ExpectRect(l.RegionAt(0).bounds, {-15, 600, 200, 200}, "d-pad region");
    ExpectRect(l.RegionAt(1).bounds, {335, 640, 140, 120}, "face region");
    ExpectRect(l.RegionAt(2).bounds, {200, 800 - 80.f / 3, 96, 40}, "bar region");

    // The cross spans (25, 640) to (145, 760), a plus with arms 40 wide.
    const plat::D2D1_POINT_2F corners[12] = {{25, 680},  {65, 680},  {65, 640},  {105, 640}, {105, 680}, {145, 680},
                                             {145, 720}, {105, 720}, {105, 760}, {65, 760},  {65, 720},  {25, 720}};
    // The corners run clockwise on the screen from the upper corner of the left arm; the order
    // matters because they are drawn as one outline.
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(l.Cross()[static_cast<size_t>(i)].x, corners[i].x, kTolerance) << "corner " << i;
        EXPECT_NEAR(l.Cross()[static_cast<size_t>(i)].y, corners[i].y, kTolerance) << "corner " << i;
    }
    const PadLayout::Shape* b = ShapeOf(l, 4);
    const PadLayout::Shape* a = ShapeOf(l, 5);
    ASSERT_TRUE(b && a && b->circle && a->circle);
    EXPECT_FLOAT_EQ(b->ellipse.point.x, 375);
    EXPECT_FLOAT_EQ(b->ellipse.point.y, 680);
    EXPECT_FLOAT_EQ(a->ellipse.point.x, 435);
    EXPECT_FLOAT_EQ(a->ellipse.point.y, 720);
    // The drawn circle is 40 across while the touch zone is 80 wide, so a finger landing beside
    // the button still presses it.
    EXPECT_FLOAT_EQ(b->ellipse.radiusX, 20);
    // The bar is 40/3 high and its zone adds the same height above and below, so the zone starts
    // at 800 - 80/3 and reaches 40/3 past the bottom edge.
    ExpectRect(BarOf(l, 6), {200, 800 - 40.f / 3, 40, 40.f / 3}, "Select bar");
    ExpectRect(BarOf(l, 7), {256, 800 - 40.f / 3, 40, 40.f / 3}, "Start bar");
    EXPECT_FALSE(l.ColourFaces());
}

// Unit U = 40 x scale; margin M = 25 / scale, +20 in landscape; the base line lifts by
// (H - 300) x percent / 100 x scale.
TEST(PadLayout, MarginScaleAndLift) {
    struct Case {
        const char* what;
        float scale;
        int32_t percent;
        bool landscape;
        Rect up;
        Rect b;
        Rect select;
    };
    const float third = 40.f / 3;
    const Case cases[] = {
        {"portrait", 1, 0, false, {25, 600, 120, 80}, {335, 640, 80, 80}, {200, 800 - 2 * third, 40, 40}},
        {"landscape adds 20 to the margin",
         1,
         0,
         true,
         {45, 600, 120, 80},
         {315, 640, 80, 80},
         {200, 800 - 2 * third, 40, 40}},
        {"scale 1.25", 1.25f, 0, false, {20, 568, 150, 100}, {310, 618, 100, 100}, {190, 800 - 100.f / 3, 50, 50}},
        {"scale 0.75",
         0.75f,
         0,
         false,
         {25 / 0.75f, 800 - 40 / 0.75f - 120, 90, 60},
         {480 - 25 / 0.75f - 90, 800 - 40 / 0.75f - 90, 60, 60},
         {210, 800 - 20, 30, 30}},
        {"lift 100% raises the base line by 500; bottom bars stay",
         1,
         100,
         false,
         {25, 100, 120, 80},
         {335, 140, 80, 80},
         {200, 800 - 2 * third, 40, 40}},
        {"lift 50% at scale 1.25",
         1.25f,
         50,
         false,
         {20, 568 - 312.5f, 150, 100},
         {310, 618 - 312.5f, 100, 100},
         {190, 800 - 100.f / 3, 50, 50}},
    };
    for (const Case& c : cases) {
        PadSettings s;
        s.controlScale = c.scale;
        s.verticalOffsetPercent = c.percent;
        const PadLayout l = PadLayout::Make(s, 480, 800, c.landscape);
        // One zone from each region is enough: sub-area 0 measures from the left margin, 4 from
        // the right margin and 6 from the centre and the bottom edge.
        ExpectRect(l.SubAreaAt(0).rect, c.up, std::string(c.what) + ": up zone");
        ExpectRect(l.SubAreaAt(4).rect, c.b, std::string(c.what) + ": B");
        ExpectRect(l.SubAreaAt(6).rect, c.select, std::string(c.what) + ": Select");
    }
}

// Ids come from the rotation and the face tables, or from ButtonIds when the settings carry
// entries. Entries 0 to 3 go to the d-pad, and two faces read 5 and 6; a missing entry gives
// kNoButton.
TEST(PadLayout, DpadAndFaceIds) {
    struct Case {
        const char* what;
        int32_t rotation;
        std::vector<int32_t> buttonIds;
        int32_t faces;
        std::vector<int32_t> expected;  // sub-areas 0 to 3, then the faces
        // Counted apart from the ids, because a face whose entry is missing isn't drawn, while one
        // whose entry holds an id out of range is drawn and merely presses nothing.
        int32_t drawnFaces;
    };
    const int32_t none = PadLayout::kNoButton;
    const Case cases[] = {
        {"default",
         0,
         {},
         2,
         {Id(GB::JOYPAD_UP), Id(GB::JOYPAD_DOWN), Id(GB::JOYPAD_LEFT), Id(GB::JOYPAD_RIGHT), Id(GB::JOYPAD_B),
          Id(GB::JOYPAD_A)},
         2},
        {"rotation 1 turns the d-pad",
         1,
         {},
         2,
         {Id(GB::JOYPAD_RIGHT), Id(GB::JOYPAD_LEFT), Id(GB::JOYPAD_UP), Id(GB::JOYPAD_DOWN), Id(GB::JOYPAD_B),
          Id(GB::JOYPAD_A)},
         2},
        {"ButtonIds: entries 0-3 and 5-6; 4 unread; rotation ignored",
         1,
         {12, 13, 14, 15, 16, 17, 18},
         2,
         {12, 13, 14, 15, 17, 18},
         2},
        {"four entries, four faces: the faces' own ids",
         0,
         {12, 13, 14, 15},
         4,
         {12, 13, 14, 15, Id(GB::JOYPAD_Y), Id(GB::JOYPAD_B), Id(GB::JOYPAD_X), Id(GB::JOYPAD_A)},
         4},
        {"four entries, two faces: the faces are left out", 0, {12, 13, 14, 15}, 2, {12, 13, 14, 15, none, none}, 0},
        {"six entries, two faces: the second face is left out",
         0,
         {12, 13, 14, 15, 16, 17},
         2,
         {12, 13, 14, 15, 17, none},
         1},
        {"two entries: the other zones press nothing", 0, {12, 13}, 2, {12, 13, none, none, none, none}, 0},
        {"ids outside 0-19 press nothing but are drawn",
         0,
         {20, -1, 19, 0, 0, 99, 2},
         2,
         {none, none, 19, 0, none, 2},
         2},
    };
    for (const Case& c : cases) {
        PadSettings s;
        s.rotation = c.rotation;
        s.faceButtonCount = c.faces;
        s.buttonIdCount = static_cast<uint32_t>(c.buttonIds.size());
        // The settings hold a fixed-size array, so the copy stops at whichever ends first, the
        // test's list or the array.
        for (size_t i = 0; i < c.buttonIds.size() && i < s.buttonIds.size(); ++i) s.buttonIds[i] = c.buttonIds[i];
        const PadLayout l = Portrait(s);
        ASSERT_TRUE(l.Valid()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(l.SubAreaAt(static_cast<int32_t>(i)).buttonId, c.expected[i]) << c.what << ", sub-area " << i;
        int32_t drawn = 0;
        // A bool adds 0 or 1. These settings have no shoulder bars, and Select and Start are bars,
        // so the circles are the faces alone.
        for (int32_t i = 0; i < l.ShapeCount(); ++i) drawn += l.ShapeAt(i).circle;
        EXPECT_EQ(drawn, c.drawnFaces) << c.what;
    }
}

// Counts add up from the left: 4 d-pad zones, L if shown, the faces, R if shown, then the extra
// bars. With shoulder bars, six faces and two bars that is 4 + 1 + 6 + 1 + 2 = 14. Counts without
// a table of their own fall back to two faces, or to no extra bar.
TEST(PadLayout, RangesForEveryCount) {
    struct Case {
        const char* what;
        int32_t shoulder, faces, extras;
        // An empty region is written as a last index one below its first, such as {5, 4}, so a
        // loop from first to last runs zero times.
        int32_t ranges[3][2];
        int32_t subAreas;
    };
    const Case cases[] = {
        {"defaults", 0, 2, 2, {{0, 3}, {4, 5}, {6, 7}}, 8},
        {"five faces act as two", 0, 5, 2, {{0, 3}, {4, 5}, {6, 7}}, 8},
        {"no faces act as two", 0, 0, 2, {{0, 3}, {4, 5}, {6, 7}}, 8},
        {"seven faces act as two", 0, 7, 2, {{0, 3}, {4, 5}, {6, 7}}, 8},
        {"shoulder bars", 2, 2, 2, {{0, 4}, {5, 7}, {8, 9}}, 10},
        {"shoulder mode 1 has none", 1, 2, 2, {{0, 3}, {4, 5}, {6, 7}}, 8},
        {"one face, no extra bar", 0, 1, 0, {{0, 3}, {4, 4}, {5, 4}}, 5},
        {"three faces, one bar", 0, 3, 1, {{0, 3}, {4, 6}, {7, 7}}, 8},
        {"extra count 3 has none", 0, 4, 3, {{0, 3}, {4, 7}, {8, 7}}, 8},
        {"six faces with shoulder bars and two bars: 14", 2, 6, 2, {{0, 4}, {5, 11}, {12, 13}}, 14},
        {"six faces with shoulder bars and one bar: 13", 2, 6, 1, {{0, 4}, {5, 11}, {12, 12}}, 13},
    };
    for (const Case& c : cases) {
        PadSettings s;
        s.shoulderMode = c.shoulder;
        s.faceButtonCount = c.faces;
        s.extraButtonCount = c.extras;
        const PadLayout l = Portrait(s);
        for (int32_t r = 0; r < 3; ++r) {
            EXPECT_EQ(l.RegionAt(r).first, c.ranges[r][0]) << c.what << ", region " << r;
            EXPECT_EQ(l.RegionAt(r).last, c.ranges[r][1]) << c.what << ", region " << r;
        }
        EXPECT_EQ(l.SubAreaCount(), c.subAreas) << c.what;
        // The four d-pad zones share the one cross, which is kept apart from the shapes.
        EXPECT_EQ(l.ShapeCount(), c.subAreas - 4) << c.what << ": every control but the cross is a shape";
        if (c.extras != 1 && c.extras != 2) {
            EXPECT_LT(l.RegionAt(2).bounds.Width, 0) << c.what << ": a region without bars has empty bounds";
        }
        // The total alone could hide one control with two shapes and another with none, so each
        // index from 4 up is looked for.
        for (int32_t i = 0; i < l.SubAreaCount(); ++i) EXPECT_TRUE(ShapeOf(l, i) || i < 4) << c.what << ", " << i;
    }
}

TEST(PadLayout, ShoulderBarsAndTheirIndices) {
    PadSettings s;
    s.shoulderMode = 2;
    const PadLayout l = Portrait(s);
    // L closes the d-pad's range at index 4 and R closes the faces' range at 7, which pushes the
    // faces to 5 and 6 and the bars to 8 and 9. Code that assumes faces start at 4 holds only
    // without shoulder bars.
    const int32_t ids[] = {Id(GB::JOYPAD_UP),     Id(GB::JOYPAD_DOWN), Id(GB::JOYPAD_LEFT), Id(GB::JOYPAD_RIGHT),
                           Id(GB::JOYPAD_L),      Id(GB::JOYPAD_B),    Id(GB::JOYPAD_A),    Id(GB::JOYPAD_R),
                           Id(GB::JOYPAD_SELECT), Id(GB::JOYPAD_START)};
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(l.SubAreaAt(i).buttonId, ids[i]) << i;
    // 2U x 2U/3 at Yb - 5.1U: L over the d-pad's margin, R at the other edge.
    ExpectRect(l.SubAreaAt(4).rect, {25, 556, 80, 80.f / 3}, "L");
    ExpectRect(l.SubAreaAt(7).rect, {375, 556, 80, 80.f / 3}, "R");
    // The top of the region rises from 600 to L's 556 while its bottom stays at 800, hence the
    // height of 244.
    ExpectRect(l.RegionAt(0).bounds, {-15, 556, 200, 244}, "the d-pad region takes L");
    ExpectRect(l.RegionAt(1).bounds, {335, 556, 140, 204}, "the face region takes R");
    // The union adds L and R right after the cross.
    EXPECT_EQ(l.ShapeAt(0).subArea, 4);
    // The drawing order differs from the index order: R's shape comes second although its sub-area
    // is 7.
    EXPECT_EQ(l.ShapeAt(1).subArea, 7);

    // Mirroring swaps the places and not the indices: sub-area 4 moves to the right edge and 7 to
    // the left.
    s.mirrored = true;
    const PadLayout m = Portrait(s);
    ExpectRect(m.SubAreaAt(4).rect, {375, 556, 80, 80.f / 3}, "mirrored L");
    ExpectRect(m.SubAreaAt(7).rect, {25, 556, 80, 80.f / 3}, "mirrored R");
}

TEST(PadLayout, FaceTables) {
    // Distances in units: a runs inwards from the margin on the faces' side and b upwards from the
    // base line, so the same entry works for both sides of the screen.
    struct Face {
        float a, b, radius;  // face position and radius in U
        GB id;
    };
    struct Case {
        const char* what;
        int32_t count, style;
        bool mirrored;
        std::vector<Face> faces;
    };
    // Some mirrored tables have their own numbers and aren't reflections: a single face sits 1.5U
    // in from the right margin but 2U in from the left one. A style without a table falls back to
    // style 0.
    const Case cases[] = {
        {"one", 1, 0, false, {{1.5f, 1.5f, 1, GB::JOYPAD_B}}},
        {"one mirrored", 1, 0, true, {{2, 1.5f, 1, GB::JOYPAD_B}}},
        {"two, style 1", 2, 1, false, {{2, 1, .5f, GB::JOYPAD_B}, {.5f, 1, .5f, GB::JOYPAD_A}}},
        {"two, style 2", 2, 2, false, {{2, 1, .5f, GB::JOYPAD_B}, {.5f, 2, .5f, GB::JOYPAD_A}}},
        {"two, style 9 acts as 0", 2, 9, false, {{2, 2, .5f, GB::JOYPAD_B}, {.5f, 1, .5f, GB::JOYPAD_A}}},
        {"three, style 1",
         3,
         1,
         false,
         {{1.8f, 2.8f, .5f, GB::JOYPAD_Y}, {.5f, 1.5f, .5f, GB::JOYPAD_A}, {1.8f, .2f, .5f, GB::JOYPAD_B}}},
        {"three, style 0",
         3,
         0,
         false,
         {{2.6f, .2f, .5f, GB::JOYPAD_Y}, {1.3f, 1.5f, .5f, GB::JOYPAD_B}, {.25f, 3, .5f, GB::JOYPAD_A}}},
        {"six, mirrored",
         6,
         0,
         true,
         {{2.7f, .3f, .5f, GB::JOYPAD_Y},
          {1.5f, 1.6f, .5f, GB::JOYPAD_B},
          {.2f, 2.8f, .5f, GB::JOYPAD_A},
          {3.3f, 2, .4f, GB::JOYPAD_L},
          {2.1f, 3.3f, .4f, GB::JOYPAD_X},
          {.8f, 4.5f, .4f, GB::JOYPAD_R}}},
    };
    // The same frame as in the portrait defaults: R is 480 - 25 and Yb is 800 - 40. These values
    // hold at scale 1 and without a lift.
    const float U = 40, M = 25, R = 455, Yb = 760;
    for (const Case& c : cases) {
        PadSettings s;
        s.faceButtonCount = c.count;
        s.faceButtonStyle = c.style;
        s.mirrored = c.mirrored;
        const PadLayout l = Portrait(s);
        for (size_t i = 0; i < c.faces.size(); ++i) {
            // Faces start at 4 because these settings show no shoulder bars.
            const int32_t index = 4 + static_cast<int32_t>(i);
            const Face& f = c.faces[i];
            // For the single face at (1.5, 1.5) this gives 455 - 60 = 395 and 760 - 60 = 700;
            // mirrored, with a = 2, x is 25 + 80 = 105.
            const float x = c.mirrored ? M + f.a * U : R - f.a * U, y = Yb - f.b * U;
            const std::string what = std::string(c.what) + ", face " + std::to_string(i);
            const PadLayout::Shape* shape = ShapeOf(l, index);
            ASSERT_TRUE(shape && shape->circle) << what;
            EXPECT_NEAR(shape->ellipse.point.x, x, kTolerance) << what;
            EXPECT_NEAR(shape->ellipse.point.y, y, kTolerance) << what;
            EXPECT_NEAR(shape->ellipse.radiusX, f.radius * U, kTolerance) << what;
            EXPECT_EQ(l.SubAreaAt(index).buttonId, Id(f.id)) << what;
            // The more faces there are, the smaller each touch zone: 120 for one, 80 for two, 64
            // for three or six. The zone doesn't follow the drawn radius, so six faces of two
            // sizes share one zone size.
            const float w = c.count == 1 ? 3 * U : c.count == 2 ? 2 * U : 1.6f * U;
            // The middle one of three faces is the exception: 64 wide but 80 high.
            const float h = c.count == 3 && i == 1 ? 2 * U : w;
            ExpectRect(l.SubAreaAt(index).rect, {x - w / 2, y - h / 2, w, h}, what + " hit");
        }
    }
    // The d-pad goes to the other side when mirrored.
    PadSettings s;
    s.mirrored = true;
    ExpectRect(Portrait(s).SubAreaAt(0).rect, {R - 3 * U, 600, 120, 80}, "mirrored up zone");
}

TEST(PadLayout, FourFacesColoured) {
    struct Case {
        const char* what;
        int32_t style;
        bool mirrored;
        GB ids[4];  // left, bottom, top, right (mirrored: right, bottom, top, left)
        int32_t colours[4];
        float xf[4];
    };
    // The colour goes with the button and not with the position: in each row Y has colour 0, B 1,
    // X 2 and A 3. A new style has to reorder both lists alike.
    const Case cases[] = {
        {"style 1",
         1,
         false,
         {GB::JOYPAD_Y, GB::JOYPAD_X, GB::JOYPAD_B, GB::JOYPAD_A},
         {0, 2, 1, 3},
         {.8f, .8f, .75f, .7f}},
        {"style 2: top Y green, left X blue",
         2,
         false,
         {GB::JOYPAD_X, GB::JOYPAD_A, GB::JOYPAD_Y, GB::JOYPAD_B},
         {2, 3, 0, 1},
         {.8f, .8f, .75f, .7f}},
        {"style 0",
         0,
         false,
         {GB::JOYPAD_Y, GB::JOYPAD_B, GB::JOYPAD_X, GB::JOYPAD_A},
         {0, 1, 2, 3},
         {.8f, .8f, .75f, .7f}},
        {"style 0 mirrored",
         0,
         true,
         {GB::JOYPAD_Y, GB::JOYPAD_B, GB::JOYPAD_X, GB::JOYPAD_A},
         {0, 1, 2, 3},
         {.8f, 1, 1, 1.2f}},
    };
    // The zones are 64 wide, or 1.6U, so a share of 0.8 centres them on the face. Others are
    // shifted: the last face lies at x = 455 - 8 = 447, and its 0.7 puts the zone at 419 to 483,
    // where centring would give 415.
    const float a[4] = {2.6f, 1.4f, 1.4f, .2f}, b[4] = {1.7f, .5f, 2.9f, 1.7f}, yf[4] = {.8f, .8f, .85f, .8f};
    for (const Case& c : cases) {
        PadSettings s;
        s.faceButtonCount = 4;
        s.faceButtonStyle = c.style;
        s.mirrored = c.mirrored;
        const PadLayout l = Portrait(s);
        EXPECT_TRUE(l.ColourFaces()) << c.what;
        for (int32_t k = 0; k < 4; ++k) {
            const std::string what = std::string(c.what) + ", face " + std::to_string(k);
            const float x = c.mirrored ? 25 + a[k] * 40 : 455 - a[k] * 40, y = 760 - b[k] * 40;
            EXPECT_EQ(l.SubAreaAt(4 + k).buttonId, Id(c.ids[k])) << what;
            EXPECT_EQ(l.FaceColour(k), c.colours[k]) << what;
            ExpectRect(l.SubAreaAt(4 + k).rect, {x - c.xf[k] * 40, y - yf[k] * 40, 64, 64}, what);
        }
    }
}

TEST(PadLayout, ExtraBars) {
    struct Case {
        const char* what;
        int32_t count, placement;
        bool mirrored;
        float height;  // of the area
        std::vector<Rect> bars;
    };
    // t is the height of a bar when there are two, and also what a touch zone adds above and below
    // any bar.
    const float U = 40, M = 25, R = 455, t = U / 3;
    // A single bar is 60 x 30, each of two is 40 x 40/3. A bar beside the controls that would
    // start above the screen is moved down by 9U: at height 200 the base line is 160, the bar
    // would start at 160 - 80/3 - 240, about -106.7, and adding 360 gives about 253.3. Bars at the
    // bottom keep a negative start, as in the last row.
    const Case cases[] = {
        {"one, beside the d-pad", 1, 1, false, 800, {{M + .75f * U, 760 - 2 * t - 4.5f * U, 60, 30}}},
        {"one, beside the d-pad, mirrored", 1, 1, true, 800, {{R - 2.25f * U, 760 - 2 * t - 4.5f * U, 60, 30}}},
        {"one, beside the faces", 1, 2, false, 800, {{R - 1.75f * U, 760 - 2 * t - 3.8f * U, 60, 30}}},
        {"one, bottom centre", 1, 0, false, 800, {{240 - 30, 760 - 2 * t, 60, 30}}},
        {"two, beside the d-pad",
         2,
         1,
         false,
         800,
         {{M, 760 - 2 * t - 240, U, t}, {M + 2 * U, 760 - 2 * t - 240, U, t}}},
        {"two, beside the faces, mirrored",
         2,
         2,
         true,
         800,
         {{M, 760 - 2 * t - 140, U, t}, {M + 2 * U, 760 - 2 * t - 140, U, t}}},
        {"two, beside the d-pad, wrapped by 9U",
         2,
         1,
         false,
         200,
         {{M, 160 - 2 * t - 240 + 360, U, t}, {M + 2 * U, 160 - 2 * t - 240 + 360, U, t}}},
        {"one, beside the faces, wrapped", 1, 2, false, 150, {{R - 1.75f * U, 110 - 2 * t - 3.8f * U + 360, 60, 30}}},
        {"two at the bottom do not wrap", 2, 0, false, 10, {{200, 10 - t, U, t}, {256, 10 - t, U, t}}},
    };
    for (const Case& c : cases) {
        PadSettings s;
        s.extraButtonCount = c.count;
        s.extraButtonPlacement = c.placement;
        s.mirrored = c.mirrored;
        const PadLayout l = PadLayout::Make(s, 480, c.height, false);
        // Asked from the layout, since the first bar's index depends on how many controls come
        // before it.
        const int32_t first = l.RegionAt(2).first;
        ASSERT_EQ(l.RegionAt(2).last - first + 1, c.count) << c.what;
        for (size_t i = 0; i < c.bars.size(); ++i) {
            const int32_t index = first + static_cast<int32_t>(i);
            const Rect& bar = c.bars[i];
            const std::string what = std::string(c.what) + ", bar " + std::to_string(i);
            ExpectRect(BarOf(l, index), bar, what);
            ExpectRect(l.SubAreaAt(index).rect, {bar.X, bar.Y - t, bar.Width, bar.Height + 2 * t}, what + " zone");
            // A single bar is Start; with two, Select comes first.
            const GB id = c.count == 1 || i == 1 ? GB::JOYPAD_START : GB::JOYPAD_SELECT;
            EXPECT_EQ(l.SubAreaAt(index).buttonId, Id(id)) << what;
        }
    }
}

// A bar lying inside an earlier region's bounding box belongs to the bars' region; a
// place no zone covers goes to the first region whose box holds it.
TEST(PadLayout, FingerBindsToTheZoneUnderIt) {
    // Boxes of regions overlap where zones don't, so the first box that holds the finger would be
    // the wrong answer for these bars. FindRegion has to ask the zones first and fall back to the
    // boxes.
    struct Case {
        const char* what;
        PadSettings settings;
        int32_t bar;  // sub-area index of the bar touched at its centre
    };
    auto with = [](int32_t shoulder, int32_t faces, int32_t extras, int32_t placement, float scale) {
        PadSettings s;
        s.shoulderMode = shoulder;
        s.faceButtonCount = faces;
        s.extraButtonCount = extras;
        s.extraButtonPlacement = placement;
        s.controlScale = scale;
        return s;
    };
    // The last row in numbers: the bar's centre is about (215, 791.7). The d-pad's box runs from
    // -30 to 220 and from 568 to 818 and holds it, but Down ends at x = 170 and Right at y = 768,
    // so only Select's zone covers the point.
    const Case cases[] = {
        {"Select above the faces with shoulder bars", with(2, 2, 2, 2, 1), 8},
        {"Start above the faces with shoulder bars", with(2, 2, 2, 2, 1), 9},
        {"Select above six faces", with(0, 6, 2, 2, 1), 10},
        {"Start above six faces", with(0, 6, 2, 2, 1), 11},
        {"one Start above the d-pad with shoulder bars", with(2, 2, 1, 1, 1), 8},
        {"bottom Select at scale 1.25", with(0, 2, 2, 0, 1.25f), 6},
    };
    for (const Case& c : cases) {
        const PadLayout l = Portrait(c.settings);
        const plat::Point p = Centre(BarOf(l, c.bar));
        bool inEarlierBox = false;
        // Checks the test's own premise. If a change of layout moved a bar out of the earlier
        // boxes, the next expectation would pass even with a plain search by box.
        for (int32_t r = 0; r < 2; ++r) inEarlierBox |= PadLayout::Contains(l.RegionAt(r).bounds, p);
        EXPECT_TRUE(inEarlierBox) << c.what << ": the case needs a bar inside an earlier region's box";
        EXPECT_EQ(l.FindRegion(p), 2) << c.what;
    }
    const PadLayout l = Portrait();
    EXPECT_EQ(l.FindRegion({85, 610}), 0);
    EXPECT_EQ(l.FindRegion({375, 680}), 1);
    // Up ends at y = 680 and Down starts at 720, Left ends at x = 65 and Right starts at 105,
    // which leaves a 40 x 40 gap in the middle.
    EXPECT_EQ(l.FindRegion({85, 700}), 0) << "the cross's centre: in no zone, in the d-pad's box";
    EXPECT_EQ(l.FindRegion({300, 300}), -1);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Comparisons with NaN are false and an infinite coordinate lies beyond any finite box, so
    // neither may end up in a region.
    for (plat::Point p : {plat::Point{nan, 610}, plat::Point{85, nan}, plat::Point{inf, inf}, plat::Point{-inf, 700}})
        EXPECT_EQ(l.FindRegion(p), -1);
    // A default-constructed layout can be asked before the first Make and answers that there is no
    // region.
    EXPECT_EQ(PadLayout().FindRegion({0, 0}), -1) << "no region before a layout";
    EXPECT_FALSE(PadLayout::Contains(plat::EmptyRect(), {0, 0}));
}

TEST(PadLayout, RefusesUnusableAreas) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each dimension is tried with bad values while the other is usable, so a check of just one of
    // them would be noticed.
    const float sizes[][2] = {{-1, 800}, {480, -0.5f}, {nan, 800}, {480, inf}, {-inf, 1}};
    for (const auto& size : sizes)
        EXPECT_THROW(PadLayout::Make({}, size[0], size[1], false), std::invalid_argument)
            << size[0] << " x " << size[1];
    // Zero is accepted; the limit lies below it.
    EXPECT_TRUE(PadLayout::Make({}, 0, 0, false).Valid());

    PadSettings s;
    // NaN passes through ordinary range comparisons unnoticed, so it needs its own rule: it
    // becomes 1, while 9 is limited to the largest scale, 1.25, where Up starts at 768 - 200 =
    // 568.
    s.controlScale = nan;
    const PadLayout l = Portrait(s);
    ExpectRect(l.SubAreaAt(0).rect, {25, 600, 120, 80}, "a NaN scale lays out as 1");
    s.controlScale = 9;
    ExpectRect(Portrait(s).SubAreaAt(0).rect, {20, 568, 150, 100}, "out of range: brought back to 1.25");
}

}  // namespace
