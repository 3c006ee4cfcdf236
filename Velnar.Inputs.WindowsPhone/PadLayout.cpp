#include "PadLayout.h"

#include <Velnar/Engine/Enums.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Velnar::Inputs {

namespace {

using GB = Engine::VNGamepadButtons;
using plat::Rect;

constexpr int32_t Id(GB id) { return static_cast<int32_t>(id); }

// Face buttons at face position (a, b): b units of U above the base line, a units in
// from the outer edge.
struct Face {
    float a, b;
    float radius;  // in U
    GB id;
};

struct FaceTable {
    int32_t count;
    Face faces[6];
};

constexpr FaceTable kTwoStyle1{2, {{2, 1, 0.5f, GB::JOYPAD_B}, {0.5f, 1, 0.5f, GB::JOYPAD_A}}};
constexpr FaceTable kTwoStyle2{2, {{2, 1, 0.5f, GB::JOYPAD_B}, {0.5f, 2, 0.5f, GB::JOYPAD_A}}};
constexpr FaceTable kTwoStyle0{2, {{2, 2, 0.5f, GB::JOYPAD_B}, {0.5f, 1, 0.5f, GB::JOYPAD_A}}};
constexpr FaceTable kThreeStyle1{
    3, {{1.8f, 2.8f, 0.5f, GB::JOYPAD_Y}, {0.5f, 1.5f, 0.5f, GB::JOYPAD_A}, {1.8f, 0.2f, 0.5f, GB::JOYPAD_B}}};
constexpr FaceTable kThreeStyle0{
    3, {{2.6f, 0.2f, 0.5f, GB::JOYPAD_Y}, {1.3f, 1.5f, 0.5f, GB::JOYPAD_B}, {0.25f, 3, 0.5f, GB::JOYPAD_A}}};
constexpr FaceTable kSix{6,
                         {{2.7f, 0.3f, 0.5f, GB::JOYPAD_Y},
                          {1.5f, 1.6f, 0.5f, GB::JOYPAD_B},
                          {0.2f, 2.8f, 0.5f, GB::JOYPAD_A},
                          {3.3f, 2, 0.4f, GB::JOYPAD_L},
                          {2.1f, 3.3f, 0.4f, GB::JOYPAD_X},
                          {0.8f, 4.5f, 0.4f, GB::JOYPAD_R}}};

// The diamond of four: left, bottom, top, right (mirrored: right, bottom, top, left).
constexpr float kFourA[4] = {2.6f, 1.4f, 1.4f, 0.2f};
constexpr float kFourB[4] = {1.7f, 0.5f, 2.9f, 1.7f};
// The hit square's top-left corner lies xf, yf units of U from the centre.
constexpr float kFourXf[4] = {0.8f, 0.8f, 0.75f, 0.7f};
constexpr float kFourXfMirrored[4] = {0.8f, 1.0f, 1.0f, 1.2f};
constexpr float kFourYf[4] = {0.8f, 0.8f, 0.85f, 0.8f};

struct FourStyle {
    GB ids[4];
    int32_t colours[4];  // 0 green, 1 yellow, 2 blue, 3 red: Y green, B yellow, X blue, A red
};
constexpr FourStyle kFourStyle1{{GB::JOYPAD_Y, GB::JOYPAD_X, GB::JOYPAD_B, GB::JOYPAD_A}, {0, 2, 1, 3}};
constexpr FourStyle kFourStyle2{{GB::JOYPAD_X, GB::JOYPAD_A, GB::JOYPAD_Y, GB::JOYPAD_B}, {2, 3, 0, 1}};
constexpr FourStyle kFourStyle0{{GB::JOYPAD_Y, GB::JOYPAD_B, GB::JOYPAD_X, GB::JOYPAD_A}, {0, 1, 2, 3}};

Rect Centred(float x, float y, float width, float height) { return {x - width / 2, y - height / 2, width, height}; }

Rect Union(const Rect& a, const Rect& b) {
    if (a.Width < 0 || a.Height < 0) return b;
    const float left = std::min(a.X, b.X), top = std::min(a.Y, b.Y);
    const float right = std::max(a.X + a.Width, b.X + b.Width), bottom = std::max(a.Y + a.Height, b.Y + b.Height);
    return {left, top, right - left, bottom - top};
}

plat::D2D1_RECT_F Edges(const Rect& r) { return {r.X, r.Y, r.X + r.Width, r.Y + r.Height}; }

float ValidScale(float scale) {
    if (std::isnan(scale)) return 1.0f;
    return std::clamp(scale, 0.75f, 1.25f);
}

bool IsButtonId(int32_t id) { return id >= 0 && id < 20; }

}  // namespace

PadLayout::PadLayout() {
    // The ranges of the default properties: d-pad (0, 3), two faces, two bars.
    regions_ = {{{plat::EmptyRect(), 0, 3}, {plat::EmptyRect(), 4, 5}, {plat::EmptyRect(), 6, 7}}};
}

bool PadLayout::Contains(const Rect& r, plat::Point p) noexcept {
    return r.X <= p.X && p.X <= r.X + r.Width && r.Y <= p.Y && p.Y <= r.Y + r.Height;
}

int32_t PadLayout::FindRegion(plat::Point p) const noexcept {
    if (!valid_) return -1;
    // A control of a later region may lie inside an earlier region's box (a bar above
    // the faces, say): the zone under the finger decides first, later regions winning.
    for (int32_t r = kRegions - 1; r >= 0; --r) {
        const Region& region = regions_[static_cast<size_t>(r)];
        for (int32_t j = std::max(region.first, 0); j <= region.last && j < subAreaCount_; ++j)
            if (Contains(subAreas_[static_cast<size_t>(j)].rect, p)) return r;
    }
    for (int32_t r = 0; r < kRegions; ++r)
        if (Contains(regions_[static_cast<size_t>(r)].bounds, p)) return r;
    return -1;
}

void PadLayout::AddSubArea(int32_t index, int32_t buttonId, Rect rect, int32_t region) {
    subAreas_[static_cast<size_t>(index)] = {IsButtonId(buttonId) ? buttonId : kNoButton, rect};
    subAreaCount_ = std::max(subAreaCount_, index + 1);
    Rect& bounds = regions_[static_cast<size_t>(region)].bounds;
    bounds = Union(bounds, rect);
}

void PadLayout::AddBar(int32_t index, int32_t buttonId, Rect bar, float radius, Rect hit, int32_t region) {
    AddSubArea(index, buttonId, hit, region);
    Shape& s = shapes_[static_cast<size_t>(shapeCount_++)];
    s = {false, index, {}, {Edges(bar), radius, radius}};
}

void PadLayout::AddCircle(int32_t index, int32_t buttonId, plat::D2D1_POINT_2F centre, float radius, Rect hit) {
    AddSubArea(index, buttonId, hit, 1);
    Shape& s = shapes_[static_cast<size_t>(shapeCount_++)];
    s = {true, index, {centre, radius, radius}, {}};
}

PadLayout PadLayout::Make(const PadSettings& settings, float W, float H, bool landscape) {
    if (!std::isfinite(W) || !std::isfinite(H) || W < 0 || H < 0)
        throw std::invalid_argument("the layout area has a negative or non-finite size");
    PadLayout l;
    l.valid_ = true;

    const bool shoulders = settings.shoulderMode == 2;
    const int32_t S = shoulders ? 4 : 3;
    const int32_t n = settings.faceButtonCount;
    const int32_t F = n == 1 || n == 2 || n == 3 || n == 4 || n == 6 ? n : 2;
    const int32_t E = settings.extraButtonCount == 1 || settings.extraButtonCount == 2 ? settings.extraButtonCount : 0;
    l.regions_[0] = {plat::EmptyRect(), 0, S};
    l.regions_[1] = {plat::EmptyRect(), S + 1, S + F + (shoulders ? 1 : 0)};
    const int32_t last = l.regions_[1].last;
    l.regions_[2] = {plat::EmptyRect(), last + 1, last + E};

    const float scale = ValidScale(settings.controlScale);
    const bool mirrored = settings.mirrored;
    const float U = 40 * scale;
    const float M = 25 / scale + (landscape ? 20.0f : 0.0f);
    const float V = ((H - 300) * static_cast<float>(settings.verticalOffsetPercent) / 100) * scale;
    const float Hb = H - 40 / scale;
    const float Yb = Hb - V;
    const float R = W - M;
    auto faceX = [&](float a) { return mirrored ? M + a * U : R - a * U; };
    auto faceY = [&](float b) { return Yb - b * U; };
    // An entry of ButtonIds, or kNoButton where the vector ends before it.
    auto hostId = [&](uint32_t i) {
        return i < settings.buttonIdCount && i < settings.buttonIds.size() ? settings.buttonIds[i] : kNoButton;
    };

    // D-pad: a plus 3U across with arms U wide; each zone reaches U beyond the cross on
    // its outer side and overlaps its neighbours in the corner squares.
    const float X0 = mirrored ? R - 3 * U : M;
    int32_t zoneIds[4] = {Id(GB::JOYPAD_UP), Id(GB::JOYPAD_DOWN), Id(GB::JOYPAD_LEFT), Id(GB::JOYPAD_RIGHT)};
    if (settings.buttonIdCount > 0) {
        for (uint32_t i = 0; i < 4; ++i) zoneIds[i] = hostId(i);
    } else if (settings.rotation == 1) {
        const int32_t turned[4] = {Id(GB::JOYPAD_RIGHT), Id(GB::JOYPAD_LEFT), Id(GB::JOYPAD_UP), Id(GB::JOYPAD_DOWN)};
        std::copy(std::begin(turned), std::end(turned), zoneIds);
    }
    const Rect zones[4] = {{X0, Yb - 4 * U, 3 * U, 2 * U},
                           {X0, Yb - U, 3 * U, 2 * U},
                           {X0 - U, Yb - 3 * U, 2 * U, 3 * U},
                           {X0 + 2 * U, Yb - 3 * U, 2 * U, 3 * U}};
    for (int32_t i = 0; i < 4; ++i) l.AddSubArea(i, zoneIds[i], zones[i], 0);
    const float corners[kCrossCorners][2] = {{0, 2}, {1, 2}, {1, 3}, {2, 3}, {2, 2}, {3, 2},
                                             {3, 1}, {2, 1}, {2, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t i = 0; i < kCrossCorners; ++i)
        l.cross_[static_cast<size_t>(i)] = {X0 + corners[i][0] * U, Yb - corners[i][1] * U};

    // Shoulder bars: L above the d-pad, R above the faces; both join the union here.
    if (shoulders) {
        const float top = Yb - 5.1f * U;
        const Rect barL{mirrored ? R - 2 * U : M, top, 2 * U, 2 * U / 3};
        const Rect barR{mirrored ? M : R - 2 * U, top, 2 * U, 2 * U / 3};
        l.AddBar(4, Id(GB::JOYPAD_L), barL, U / 6, barL, 0);
        l.AddBar(S + F + 1, Id(GB::JOYPAD_R), barR, U / 6, barR, 1);
    }

    // Face buttons, from index S + 1.
    auto addFace = [&](int32_t i, const Face& f, Rect hit, int32_t id) {
        l.AddCircle(S + 1 + i, id, {faceX(f.a), faceY(f.b)}, f.radius * U, hit);
    };
    // A face whose ButtonIds entry is missing keeps its place but is neither drawn nor
    // pressable.
    auto addMissingFace = [&](int32_t i, Rect hit) { l.AddSubArea(S + 1 + i, kNoButton, hit, 1); };
    auto addTable = [&](const FaceTable& t, bool hostIds) {
        for (int32_t i = 0; i < t.count; ++i) {
            const Face& f = t.faces[i];
            const float x = faceX(f.a), y = faceY(f.b);
            Rect hit = Centred(x, y, 2 * U, 2 * U);
            if (t.count == 3) hit = Centred(x, y, 1.6f * U, i == 1 ? 2 * U : 1.6f * U);
            if (t.count == 6) hit = Centred(x, y, 1.6f * U, 1.6f * U);
            // Two faces take their ids from ButtonIds entries 5 and 6 (4 is not read).
            const uint32_t entry = 5 + static_cast<uint32_t>(i);
            if (!hostIds)
                addFace(i, f, hit, Id(f.id));
            else if (entry < settings.buttonIdCount)
                addFace(i, f, hit, hostId(entry));
            else
                addMissingFace(i, hit);
        }
    };
    const int32_t style = settings.faceButtonStyle;
    switch (F) {
        case 1: {
            const Face f{mirrored ? 2.0f : 1.5f, 1.5f, 1.0f, GB::JOYPAD_B};
            addFace(0, f, Centred(faceX(f.a), faceY(f.b), 3 * U, 3 * U), Id(f.id));
            break;
        }
        case 2:
            addTable(style == 1 ? kTwoStyle1 : style == 2 ? kTwoStyle2 : kTwoStyle0, settings.buttonIdCount > 0);
            break;
        case 3: addTable(style == 1 ? kThreeStyle1 : kThreeStyle0, false); break;
        case 4: {
            const FourStyle& s = style == 1 ? kFourStyle1 : style == 2 ? kFourStyle2 : kFourStyle0;
            const float* xf = mirrored ? kFourXfMirrored : kFourXf;
            for (int32_t i = 0; i < 4; ++i) {
                const float x = faceX(kFourA[i]), y = faceY(kFourB[i]);
                const Face f{kFourA[i], kFourB[i], 0.5f, s.ids[i]};
                addFace(i, f, {x - xf[i] * U, y - kFourYf[i] * U, 1.6f * U, 1.6f * U}, Id(f.id));
                l.faceColour_[static_cast<size_t>(i)] = s.colours[i];
            }
            l.colourFaces_ = true;
            break;
        }
        default: addTable(kSix, false); break;
    }

    // Extra bars, Select before Start; each touch zone reaches U/3 above and below its bar.
    // In the rows that wrap, a bar that would start above the area moves down by 9U.
    const int32_t placement = settings.extraButtonPlacement;
    auto wrap = [&](float top) { return top < 0 ? top + 9 * U : top; };
    auto addExtra = [&](int32_t i, GB id, float left, float top, float width, float height, float radius) {
        const Rect bar{left, top, width, height};
        l.AddBar(last + 1 + i, Id(id), bar, radius, {left, top - U / 3, width, height + 2 * U / 3}, 2);
    };
    if (E == 1) {
        float left = 0, top = 0;
        if (placement == 1) {
            left = mirrored ? R - 2.25f * U : M + 0.75f * U;
            top = wrap(Yb - 2 * U / 3 - 4.5f * U);
        } else if (placement == 2) {
            left = mirrored ? M + 1.25f * U : R - 1.75f * U;
            top = wrap(Yb - 2 * U / 3 - 3.8f * U);
        } else {
            left = W / 2 - 0.75f * U;
            top = Hb - 2 * U / 3;
        }
        addExtra(0, GB::JOYPAD_START, left, top, 1.5f * U, 0.75f * U, 0.25f * U);
    } else if (E == 2) {
        float select = 0, start = 0, top = 0;
        if (placement == 1) {
            select = mirrored ? R - 3 * U : M;
            start = mirrored ? R - U : M + 2 * U;
            top = wrap(Yb - 2 * U / 3 - 6 * U);
        } else if (placement == 2) {
            select = mirrored ? M : R - 3 * U;
            start = mirrored ? M + 2 * U : R - U;
            top = wrap(Yb - 2 * U / 3 - 3.5f * U);
        } else {
            select = W / 2 - U;
            start = W / 2 + 0.4f * U;
            top = H - U / 3;
        }
        addExtra(0, GB::JOYPAD_SELECT, select, top, U, U / 3, U / 6);
        addExtra(1, GB::JOYPAD_START, start, top, U, U / 3, U / 6);
    }
    return l;
}

}  // namespace Velnar::Inputs
