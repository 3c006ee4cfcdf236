// VideoRenderer reached by name: its shape, the layout, the filters' bitmaps, overlays, the
// source's FormatChanged road, and bad input.
#include "RendererTestSupport.h"

#include <platform/Xaml.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

using namespace plat;
using namespace video_test;
using Velnar::Video::IVideoRendererStatics;

// Colours are 0xAARRGGBB, the order that Frame's pixel function returns and sim::Image::Pixel is
// compared in.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The layout settings of both orientations at once, so that the active set does not matter.
struct Layout {
    // The case tables fill this struct by position, so the order of the fields is part of the
    // tables: {3, 0, 1, 1.5f} is scaling 3, aspect 0, alignment 1, zoom 1.5, with rotation and
    // filter mode left 0. The cases use scaling 0 for contain, 1 for cover, 2 for stretch and 3
    // for custom.
    int32_t scaling = 0;
    // 0 keeps the frame's own ratio and 2 is 16:9. The renderer can write this back: stretch
    // leaves 3, and contain turns 2 into 0.
    int32_t aspect = 0;
    // 1 puts the picture at the start and 2 at the end. The cases with 0 and 9 both expect it
    // centred.
    int32_t alignment = 0;
    // An input for custom scaling only. Contain, cover and stretch compute their own zoom and
    // write it over this one.
    float zoom = 1.0f;
    // 1 and 3 are the quarter turns. The values 7 and -1 are expected to behave as 0.
    int32_t rotation = 0;
    int32_t filterMode = 0;
};

// The setters' results are not checked, so a refused value would show only in the layout that
// follows. Setting values is not enough to see them: the callers attach a panel and call
// SetFrameSize afterwards, and read the rectangle then.
void Apply(IVideoRendererPublicNonVirtuals* r, const Layout& l) {
    r->put_LandscapeScaling(l.scaling);
    r->put_PortraitScaling(l.scaling);
    r->put_LandscapeAspect(l.aspect);
    r->put_PortraitAspect(l.aspect);
    r->put_LandscapeAlignment(l.alignment);
    r->put_PortraitAlignment(l.alignment);
    r->put_LandscapeZoom(l.zoom);
    r->put_PortraitZoom(l.zoom);
    r->put_Rotation(l.rotation);
    r->put_FilterMode(l.filterMode);
}

// Also filled by position, as the `after` column of LayoutTable: {2, 2, kMax, 1, 0} is zoom 2, fit
// 2, maximum kMax, minimum 1, aspect 0.
struct Limits {
    float zoom, fit, maximum, minimum;
    int32_t aspect;
};

// The bitmaps made from memory after the first `before` ones.
std::vector<sim::MadeBitmap> MadeSince(size_t before) {
    // The simulation keeps one growing list, so a caller notes its size first and asks for the
    // rest later. The min keeps the erase in range when the list has become shorter: with before 5
    // and 3 entries left, 3 are erased and the result is empty.
    auto made = sim::MadeBitmaps();
    made.erase(made.begin(), made.begin() + std::min(before, made.size()));
    return made;
}

// The simulated display starts upright: the portrait set is the active one.
Limits ReadLimits(IVideoRendererPublicNonVirtuals* r) {
    // Starts at zeros and ignores the getters' results, so a getter that fails shows up as a 0.
    // Zoom and aspect come from the portrait set, so they are the laid out values only while
    // portrait is active.
    Limits l{};
    r->get_PortraitZoom(&l.zoom);
    r->get_FitZoom(&l.fit);
    r->get_MaximumZoom(&l.maximum);
    r->get_MinimumZoom(&l.minimum);
    r->get_PortraitAspect(&l.aspect);
    return l;
}

using RendererShape = RendererTest;

TEST_F(RendererShape, FactoryInstanceAndDefaults) {
    ComPtr<IVideoRendererStatics> statics;
    ASSERT_EQ(test::GetFactory(kVideoRendererClass, statics), S_OK);
    EXPECT_EQ(test::ClassName(statics.Get()), u"Velnar.Video.__VideoRendererActivationFactory");
    ComPtr<IVideoRendererPublicNonVirtuals> a, b;
    ASSERT_EQ(statics->get_Instance(a.Put()), S_OK);
    ASSERT_EQ(statics->get_Instance(b.Put()), S_OK);
    // The statics hand out one shared instance, while activation by name, which made renderer_,
    // gives a separate object.
    EXPECT_TRUE(SameObject(a.Get(), b.Get()));
    EXPECT_FALSE(SameObject(a.Get(), renderer_.Get()));
    EXPECT_EQ(test::ClassName(renderer_.Get()), kVideoRendererClass);
    EXPECT_TRUE(renderer_.TryAs<Velnar::Video::IVideoRendererProtectedNonVirtuals>());
    EXPECT_TRUE(renderer_.TryAs<Velnar::Video::IDeviceResourcesProtectedVirtuals>());
    EXPECT_TRUE(renderer_.TryAs<IDependencyObject>()) << "composed over DependencyObject";

    // These are the values before any layout has run. ZeroSizesLayOutNothing expects the same fit,
    // maximum and minimum when there is nothing to divide by.
    Limits l = ReadLimits(renderer_.Get());
    EXPECT_EQ(l.zoom, 1.0f);
    EXPECT_EQ(l.fit, 1.0f);
    EXPECT_EQ(l.maximum, 3.0f);
    EXPECT_EQ(l.minimum, 1.0f);
    // Before a panel the context's pointers are 0, and each query is a new carrier.
    ComPtr<IVNObjectContextPublicNonVirtuals> first, second;
    ASSERT_EQ(Context()->get_Direct2DContext(first.Put()), S_OK);
    ASSERT_EQ(Context()->get_Direct2DContext(second.Put()), S_OK);
    EXPECT_FALSE(SameObject(first.Get(), second.Get()));
    EXPECT_EQ(Native<void>(first.Get()), nullptr);
    // Attaching brings the device context into being, so the value inside the carriers changes
    // from 0 to a pointer. Two carriers then hold the same pointer although the carriers
    // themselves are different objects, which is why the native values are compared.
    AttachNew(480, 800);
    ASSERT_EQ(Context()->get_Direct2DContext(first.Put()), S_OK);
    ASSERT_EQ(Context()->get_Direct2DContext(second.Put()), S_OK);
    EXPECT_NE(Native<void>(first.Get()), nullptr);
    EXPECT_EQ(Native<void>(first.Get()), Native<void>(second.Get()));
    int32_t extra = 0;
    renderer_->put_ExtraSetting(77);
    renderer_->get_ExtraSetting(&extra);
    EXPECT_EQ(extra, 77);
}

// Panel W x H in DIPs and frame fw x fh.
struct Sizes {
    // Filled by position like Layout: panel width and height first, then frame width and height.
    double W, H;
    int32_t fw, fh;
};
constexpr Sizes kWide{800, 480, 256, 240};
constexpr Sizes kTall{480, 800, 256, 240};
constexpr float kMax = 2.1333334f;  // 480 x (256 / 240) / 240: the maximum of a 256 x 240 frame in kWide
// 800 / 240: the 800 DIP side of the panel over the 240 rows of the frame, as in the tall cases
// and in stretch.
constexpr float kThird = 3.3333333f;
constexpr float kFit = 0.78125f;  // 800 / 1024

// Each case lays out a new renderer and compares the rectangle and the values written back. The
// bounds are those of the picture before it is turned, so a quarter turn has to be applied about
// the panel's centre to see where it lands on screen.
TEST_F(RendererShape, LayoutTable) {
    struct Case {
        const char* what;
        Sizes sizes;
        Layout layout;       // scaling, aspect, alignment, zoom, rotation, filter mode
        D2D1_RECT_F bounds;  // left, top, right, bottom
        Limits after;        // zoom written back, fit, maximum, minimum, aspect
    };
    // Contain takes min(800 / 256, 480 / 240) = 2, so the picture is 512 x 480 and its left is
    // (800 - 512) / 2 = 144. Cover takes 800 / 256 = 3.125, which gives a height of 750 and a top
    // of (480 - 750) / 2 = -135. That zoom is above the maximum kMax: only custom zooms are held
    // to the limits, so 5 at 16:9 becomes 2, +inf becomes kMax, and NaN, 0 and -4 become 1.
    const Case cases[] = {
        {"contain", kWide, {}, {144, 0, 656, 480}, {2, 2, kMax, 1, 0}},
        {"contain, tall", kTall, {}, {0, 175, 480, 625}, {1.875f, 1.875f, kThird, 1, 0}},
        {"cover", kWide, {1}, {0, -135, 800, 615}, {3.125f, 2, kMax, 1, 0}},
        {"stretch", kWide, {2}, {0, 0, 800, 480}, {2, 2, kThird, 1, 3}},
        {"contain, quarter turn", kWide, {0, 0, 0, 1, 1}, {160, 15, 640, 465}, {1.875f, 2, kMax, 1, 0}},
        {"stretch, quarter turn", kWide, {2, 0, 0, 1, 1}, {160, -160, 640, 640}, {kThird, 2, kThird, 1, 3}},
        {"cover, 3 turns", kWide, {1, 0, 0, 1, 3}, {-26.666666f, -160, 826.66667f, 640}, {kThird, 2, kMax, 1, 0}},
        {"custom start", kWide, {3, 0, 1, 1.5f}, {0, 60, 384, 420}, {1.5f, 2, kMax, 1, 0}},
        {"custom end", kWide, {3, 0, 2, 1.5f}, {416, 60, 800, 420}, {1.5f, 2, kMax, 1, 0}},
        {"custom centred", kWide, {3, 0, 0, 1.5f}, {208, 60, 592, 420}, {1.5f, 2, kMax, 1, 0}},
        {"custom alignment 9 centres", kWide, {3, 0, 9, 1.5f}, {208, 60, 592, 420}, {1.5f, 2, kMax, 1, 0}},
        {"custom 16:9 start", kWide, {3, 2, 1, 1.5f}, {80, 0, 720, 360}, {1.5f, 3.125f, 2, 1, 2}},
        {"custom 16:9 zoom 5", kWide, {3, 2, 0, 5}, {-26.666666f, 0, 826.66667f, 480}, {2, 3.125f, 2, 1, 2}},
        {"custom turned, start", kWide, {3, 0, 1, 1.5f, 1}, {208, -160, 592, 200}, {1.5f, 2, kMax, 1, 0}},
        {"custom turned, end", kWide, {3, 0, 2, 1.5f, 1}, {208, 280, 592, 640}, {1.5f, 2, kMax, 1, 0}},
        {"custom aspect 9: the frame's", kWide, {3, 9, 0, 1.5f}, {208, 60, 592, 420}, {1.5f, 2, kMax, 1, 9}},
        {"640 x 480", {800, 480, 640, 480}, {}, {80, 0, 720, 480}, {1, 1, 1.3333334f, 1, 0}},
        {"320 x 240, tall", {480, 800, 320, 240}, {}, {0, 220, 480, 580}, {1.5f, 1.5f, kThird, 1, 0}},
        {"zoom 0.5 raised; contain writes", kWide, {0, 0, 0, 0.5f}, {144, 0, 656, 480}, {2, 2, kMax, 1, 0}},
        {"custom NaN zoom", kWide, {3, 0, 0, kNaN}, {272, 120, 528, 360}, {1, 2, kMax, 1, 0}},
        {"custom zoom +inf", kWide, {3, 0, 0, kInfinity}, {126.93333f, -16, 673.06667f, 496}, {kMax, 2, kMax, 1, 0}},
        {"custom zero zoom", kWide, {3, 0, 0, 0}, {272, 120, 528, 360}, {1, 2, kMax, 1, 0}},
        {"custom negative zoom", kWide, {3, 0, 0, -4}, {272, 120, 528, 360}, {1, 2, kMax, 1, 0}},
        {"contain resets aspect 2", kWide, {0, 2, 1}, {144, 0, 656, 480}, {2, 2, kMax, 1, 0}},
        {"scaling 5: contain, aspect kept", kWide, {5, 2}, {0, 15, 800, 465}, {1.875f, 3.125f, 2, 1, 2}},
        {"rotation 7 as none", kWide, {0, 0, 0, 1, 7}, {144, 0, 656, 480}, {2, 2, kMax, 1, 0}},
        {"rotation -1 as none", kWide, {0, 0, 0, 1, -1}, {144, 0, 656, 480}, {2, 2, kMax, 1, 0}},
        {"hq2x: the frame's size", kWide, {0, 0, 0, 1, 0, 3}, {144, 0, 656, 480}, {2, 2, kMax, 1, 0}},
        {"fit below 1", {800, 480, 1024, 240}, {3, 0, 0, 0.5f}, {0, 146.25f, 800, 333.75f}, {kFit, kFit, 2, kFit, 0}},
    };
    for (const Case& c : cases) {
        // A new renderer for each case, because layout writes zoom and aspect back and the values
        // left by one case would become the input of the next.
        auto renderer = NewRenderer();
        Apply(renderer.Get(), c.layout);
        auto panel = sim::CreateSwapChainPanel(c.sizes.W, c.sizes.H);
        // For a turned custom case at the start, the bounds 208, -160, 592, 200 have their centre
        // at y 20, which is 220 above the panel's centre. A counter-clockwise quarter turn moves
        // that to 220 left of it, x 180, and half of the 360 height puts the picture's edge at x
        // 0.
        ASSERT_EQ(Attach(panel.Get(), renderer.Get()), S_OK) << c.what;
        // The frame size completes the input and runs the layout. Read earlier, the rectangle and
        // limits would not yet reflect the case.
        ASSERT_EQ(renderer->SetFrameSize(c.sizes.fw, c.sizes.fh), S_OK) << c.what;
        Rect r = VideoRect(renderer.Get());
        // Edges are compared with a tolerance because some are not whole numbers, such as (800 -
        // 853.33) / 2 = -26.67, and because right and bottom are sums of two floats.
        EXPECT_NEAR(r.X, c.bounds.left, 1e-3) << c.what;
        EXPECT_NEAR(r.Y, c.bounds.top, 1e-3) << c.what;
        EXPECT_NEAR(r.X + r.Width, c.bounds.right, 1e-3) << c.what;
        EXPECT_NEAR(r.Y + r.Height, c.bounds.bottom, 1e-3) << c.what;
        // Read after the layout on purpose: the zoom and aspect checked here are what the renderer
        // wrote back, not what Apply set.
        Limits l = ReadLimits(renderer.Get());
        EXPECT_FLOAT_EQ(l.zoom, c.after.zoom) << c.what;
        EXPECT_FLOAT_EQ(l.fit, c.after.fit) << c.what;
        EXPECT_FLOAT_EQ(l.maximum, c.after.maximum) << c.what;
        EXPECT_FLOAT_EQ(l.minimum, c.after.minimum) << c.what;
        EXPECT_EQ(l.aspect, c.after.aspect) << c.what;
        // TearDown closes only renderer_, so a renderer made inside a loop has to be closed by the
        // loop.
        renderer.As<IClosable>()->Close();
    }
}

// The two sets are given settings with clearly different results, so the width tells which one was
// used: portrait is custom at 1.5, 256 x 1.5 = 384, and landscape is stretch over the whole 800.
TEST_F(RendererShape, TheActiveSetFollowsTheDisplayOrientation) {
    struct Case {
        const char* what;
        DisplayOrientations native, current;
        bool portrait;
    };
    using O = DisplayOrientations;
    const Case cases[] = {
        {"portrait", O::Portrait, O::Portrait, true},
        {"portrait flipped", O::Portrait, O::PortraitFlipped, true},
        {"landscape", O::Landscape, O::Landscape, false},
        {"landscape flipped", O::Landscape, O::LandscapeFlipped, false},
    };
    for (const Case& c : cases) {
        // Orientation is state of the simulation, not of the renderer, so each case starts again
        // from the reset state and sets native before current.
        sim::ResetGraphics();
        sim::SetNativeOrientation(c.native);  // the buffer is not turned a quarter: the layout alone
        ASSERT_EQ(sim::SetCurrentOrientation(c.current), S_OK);
        auto renderer = NewRenderer();
        renderer->put_PortraitScaling(3);
        renderer->put_PortraitZoom(1.5f);
        renderer->put_LandscapeScaling(2);
        renderer->put_LandscapeZoom(1.25f);
        auto panel = sim::CreateSwapChainPanel(800, 480);
        ASSERT_EQ(Attach(panel.Get(), renderer.Get()), S_OK) << c.what;
        ASSERT_EQ(renderer->SetFrameSize(256, 240), S_OK) << c.what;
        Rect r = VideoRect(renderer.Get());
        // Stretch writes its own zoom into the set it uses, so an untouched 1.25 in the landscape
        // set proves that the set was not used. The portrait 1.5 is checked in the same way.
        float portraitZoom = 0, landscapeZoom = 0;
        renderer->get_PortraitZoom(&portraitZoom);
        renderer->get_LandscapeZoom(&landscapeZoom);
        if (c.portrait) {
            EXPECT_FLOAT_EQ(r.Width, 384) << c.what;
            EXPECT_FLOAT_EQ(landscapeZoom, 1.25f) << c.what << ": the inactive set is not written";
        } else {
            EXPECT_FLOAT_EQ(r.Width, 800) << c.what;
            EXPECT_FLOAT_EQ(portraitZoom, 1.5f) << c.what << ": the inactive set is not written";
        }
        renderer.As<IClosable>()->Close();
    }
    sim::ResetGraphics();
}

// No frame or no panel to divide by: nothing is laid out, whatever the settings.
TEST_F(RendererShape, ZeroSizesLayOutNothing) {
    // Each case has a zero or negative side in the panel or the frame, combined with the settings
    // that would divide by it or multiply it: stretch, cover, NaN, infinity and turns.
    struct Case {
        const char* what;
        double W, H;
        int32_t fw, fh;
        Layout layout;
    };
    const Case cases[] = {
        {"0 x 0 panel, contain", 0, 0, 256, 240, {}},
        {"0 x 0 panel, stretch", 0, 0, 256, 240, {2}},
        {"0 x 0 panel, custom NaN zoom", 0, 0, 256, 240, {3, 0, 0, kNaN}},
        {"0 x 0 panel, custom negative zoom, aspect 3", 0, 0, 256, 240, {3, 3, 1, -2.0f}},
        {"no panel height, cover", 800, 0, 256, 240, {1}},
        {"no panel width, custom quarter turn", 0, 480, 256, 240, {3, 3, 2, 2.0f, 1}},
        {"0 x 0 frame, stretch", 800, 480, 0, 0, {2}},
        {"no frame height, custom", 800, 480, 256, 0, {3, 0, 0, kInfinity}},
        {"negative frame, cover", 800, 480, -256, 240, {1}},
    };
    for (const Case& c : cases) {
        auto renderer = NewRenderer();
        Apply(renderer.Get(), c.layout);
        auto panel = sim::CreateSwapChainPanel(c.W, c.H);
        ASSERT_EQ(Attach(panel.Get(), renderer.Get()), S_OK) << c.what;
        ASSERT_EQ(renderer->SetFrameSize(c.fw, c.fh), S_OK) << c.what;
        // The buffer is a whole 256 x 240 frame even where the declared size is not, so the call
        // cannot fail for want of bytes. Submit and Render must succeed and still leave the
        // rectangle empty.
        ASSERT_EQ(renderer->SubmitFrame(SolidFrame(256, 240, kRed).Get()), S_OK) << c.what;
        ASSERT_EQ(renderer->Render(), S_OK) << c.what;
        Rect r = VideoRect(renderer.Get());
        EXPECT_EQ(r.X, 0) << c.what;
        EXPECT_EQ(r.Y, 0) << c.what;
        EXPECT_EQ(r.Width, 0) << c.what;
        EXPECT_EQ(r.Height, 0) << c.what;
        Limits l = ReadLimits(renderer.Get());
        // With nothing laid out the limits are the defaults of a new renderer, not quotients such
        // as 0 / 256 or 800 / 0.
        EXPECT_EQ(l.fit, 1.0f) << c.what;
        EXPECT_EQ(l.maximum, 3.0f) << c.what;
        EXPECT_EQ(l.minimum, 1.0f) << c.what;
        float zoom = 0;
        renderer->get_LandscapeZoom(&zoom);
        // NaN is unequal to itself, so the NaN case is checked with isnan and the others, infinity
        // included, by equality.
        EXPECT_TRUE(std::isnan(c.layout.zoom) ? std::isnan(zoom) : zoom == c.layout.zoom)
            << c.what << ": the zoom is left alone";
        renderer.As<IClosable>()->Close();
    }
}

TEST_F(RendererShape, BitmapSizesAndPitchesPerFilterMode) {
    struct Case {
        const char* what;
        int32_t filterMode;
        int32_t colorEffect;
        uint32_t width, height, pitch;
    };
    // The pitch is four bytes a pixel: 256 x 4 = 1024, and 512 x 4 = 2048 for the modes that
    // double both sides. A colour effect changes the kind of bitmap and not its size, so hq2x with
    // grey is still 512 x 480.
    const Case cases[] = {
        {"nearest", 0, 0, 256, 240, 1024},
        {"linear", 1, 0, 256, 240, 1024},
        {"2xSaI", 2, 0, 512, 480, 2048},
        {"hq2x", 3, 0, 512, 480, 2048},
        {"mode 9 as nearest", 9, 0, 256, 240, 1024},
        {"hq2x with grey: the imaging bitmap", 3, 1, 512, 480, 2048},
        {"nearest with sepia: the imaging bitmap", 0, 2, 256, 240, 1024},
    };
    AttachNew(800, 480);
    auto frame = SolidFrame(256, 240, kRed);
    for (const Case& c : cases) {
        renderer_->put_FilterMode(c.filterMode);
        renderer_->put_ColorEffect(c.colorEffect);
        ASSERT_EQ(renderer_->SetFrameSize(256, 240), S_OK) << c.what;
        // Counted after SetFrameSize and before the first submit, so that only bitmaps made by the
        // uploads are looked at.
        const size_t before = sim::MadeBitmaps().size();
        ASSERT_EQ(renderer_->SubmitFrame(frame.Get()), S_OK) << c.what;
        // The second submit of the same frame must reuse the bitmap of the first. A bitmap for
        // each frame would make the count 2.
        ASSERT_EQ(renderer_->SubmitFrame(frame.Get()), S_OK) << c.what;
        auto made = MadeSince(before);
        ASSERT_EQ(made.size(), 1u) << c.what << ": one bitmap, then copies into it";
        EXPECT_EQ(made[0].imaging, c.colorEffect != 0) << c.what;
        EXPECT_EQ(made[0].width, c.width) << c.what;
        EXPECT_EQ(made[0].height, c.height) << c.what;
        EXPECT_EQ(made[0].pitch, c.pitch) << c.what;
        // Widened before multiplying so that the product is formed in 64 bits, the type it is
        // compared with.
        EXPECT_EQ(made[0].bytes, uint64_t(c.pitch) * c.height) << c.what;
    }
}

// The two overlays share one log, so the joined string shows the order between overlays as well as
// within each one.
TEST_F(RendererShape, OverlayPhasesInTheirOrder) {
    auto log = std::make_shared<CallLog>();
    auto a = rt::Make<RecordingOverlay>("A", log);
    auto b = rt::Make<RecordingOverlay>("B", log);
    ASSERT_EQ(renderer_->AddRenderer(a.Get()), S_OK);
    ASSERT_EQ(renderer_->AddRenderer(b.Get()), S_OK);
    ASSERT_EQ(renderer_->AddRenderer(a.Get()), S_OK);  // already there: unchanged
    EXPECT_EQ(log->Joined(), "") << "adding calls nothing";
    ASSERT_EQ(renderer_->Render(), S_OK);
    EXPECT_EQ(log->Joined(), "") << "no panel: nothing is drawn";

    AttachNew(800, 480);
    // Context and independent resources are done overlay by overlay. The device and size phases
    // follow, each going through the whole list before the next begins, in the order in which the
    // overlays were added. A appears once in each phase although it was added twice.
    EXPECT_EQ(log->Joined(), "A:context,A:independent,B:context,B:independent,A:device,B:device,A:size,B:size");
    EXPECT_TRUE(SameObject(a->Context().Get(), renderer_.Get()));
    log->Clear();
    ASSERT_EQ(renderer_->Render(), S_OK);
    EXPECT_EQ(log->Joined(), "A:render,B:render");

    // One added later is drawn at once but made ready only by the next create.
    auto c = rt::Make<RecordingOverlay>("C", log);
    // C has missed the context phase, and no later step here gives it one. It must therefore not
    // be told to fill, because Fill reads the context.
    ASSERT_EQ(renderer_->AddRenderer(c.Get()), S_OK);
    log->Clear();
    ASSERT_EQ(renderer_->Render(), S_OK);
    EXPECT_EQ(log->Joined(), "A:render,B:render,C:render");
    log->Clear();
    // Refresh repeats only the size phase. The device phase comes back only with a new device, as
    // in the next step.
    ASSERT_EQ(renderer_->Refresh(), S_OK);
    EXPECT_EQ(log->Joined(), "A:size,B:size,C:size");

    // A lost device is found at present; the rebuild reaches every overlay.
    sim::RemoveDevices();
    log->Clear();
    // The pass itself runs to its end, and the device and size phases follow within the same
    // Render. The caller sees S_OK, so a lost device is not the host's concern. Context and
    // independent resources are not repeated.
    ASSERT_EQ(renderer_->Render(), S_OK);
    EXPECT_EQ(log->Joined(), "A:render,B:render,C:render,A:device,B:device,C:device,A:size,B:size,C:size");

    ASSERT_EQ(renderer_->RemoveRenderer(b.Get()), S_OK);
    auto stranger = rt::Make<RecordingOverlay>("X", log);
    // Removing an overlay that was never added, or null, is accepted without effect, while adding
    // null is an error.
    ASSERT_EQ(renderer_->RemoveRenderer(stranger.Get()), S_OK);
    ASSERT_EQ(renderer_->RemoveRenderer(nullptr), S_OK);
    EXPECT_EQ(renderer_->AddRenderer(nullptr), E_INVALIDARG);
    log->Clear();
    ASSERT_EQ(renderer_->Render(), S_OK);
    EXPECT_EQ(log->Joined(), "A:render,C:render") << "removing calls nothing";
    // The renderer keeps its overlays and an overlay given a context keeps the renderer, a cycle
    // that reference counting cannot end. B was removed but still holds its context, so it is
    // included.
    for (auto* o : {a.Get(), b.Get(), c.Get()}) o->Forget();
}

TEST_F(RendererShape, AnOverlayFailureEndsThePassAndLeavesTheLock) {
    auto log = std::make_shared<CallLog>();
    auto a = rt::Make<RecordingOverlay>("A", log);
    auto b = rt::Make<RecordingOverlay>("B", log);
    renderer_->AddRenderer(a.Get());
    renderer_->AddRenderer(b.Get());
    AttachNew(800, 480);
    ASSERT_EQ(renderer_->SetFrameSize(256, 240), S_OK);
    log->Clear();
    // The failure is used up by the first matching call: Log clears the member before it throws.
    // That is why the later Show can expect the same overlay to succeed.
    a->FailNext("render", E_ABORT);
    ASSERT_EQ(renderer_->SubmitFrame(SolidFrame(256, 240, kRed).Get()), S_OK);
    EXPECT_EQ(renderer_->Render(), E_ABORT);
    EXPECT_EQ(log->Joined(), "A:render") << "the overlays after the failing one are skipped";

    // The lock is free for another thread, and the next pass draws.
    auto resources = renderer_.As<Velnar::Video::IDeviceResourcesPublicNonVirtuals>();
    HRESULT locked = E_FAIL;
    // The lock has to be tried from another thread, since a lock that admits its owner again would
    // let this thread in even if Render had kept it. The thread gives it back itself so that the
    // next Render can take it.
    std::thread([&] {
        locked = resources->Lock();
        resources->Unlock();
    }).join();
    EXPECT_EQ(locked, S_OK);
    sim::Image shown = Show(SolidFrame(256, 240, kRed).Get());
    EXPECT_EQ(shown.Pixel(400, 240), 0xFFFF0000u);

    // A failing create hook reaches the DeviceResources member that ran it.
    b->FailNext("size", E_ABORT);
    // Refresh runs the size phase, so B's failure comes back as the result of Refresh and not of a
    // later Render.
    EXPECT_EQ(renderer_->Refresh(), E_ABORT);
    for (auto* o : {a.Get(), b.Get()}) o->Forget();
}

// Follows one FormatChanged through the renderer, first without a panel and then with one. Source
// and handler write to the same log, so the string shows that the reads come before the event.
TEST_F(RendererShape, FormatChangedReadsHeightThenWidthPullsLaysOutAndRaises) {
    auto log = std::make_shared<CallLog>();
    auto source = rt::Make<ScriptedSource>(256, 240, log);
    source->SetBuffer(SolidFrame(256, 240, kRed));
    ComPtr<IInspectable> sender;
    EventRegistrationToken token{};
    // The handler captures the test's locals by reference and stores its sender in a counted
    // pointer, so the renderer is held by `sender` until the body ends.
    ASSERT_EQ(renderer_->add_LayoutChanged(
                  rt::MakeDelegate<Velnar::Video::LayoutChangedHandler>([&](IInspectable* s, IInspectable* argument) {
                      log->Add(argument ? "LayoutChanged(argument)" : "LayoutChanged");
                      sender = s;
                  }).Get(),
                  &token),
              S_OK);

    ASSERT_EQ(renderer_->SetVideoSource(source.Get()), S_OK);
    int32_t width = -1;
    renderer_->get_FrameWidth(&width);
    EXPECT_EQ(width, 0) << "connecting reads nothing";
    EXPECT_EQ(log->Joined(), "");

    // Without a panel there is nothing to upload to, so the buffer is not asked for, but the new
    // size is still taken over and the layout event still raised.
    source->Raise();
    EXPECT_EQ(log->Joined(), "Height,Width,LayoutChanged") << "no Direct2D context: no pull";
    EXPECT_TRUE(SameObject(sender.Get(), renderer_.Get()));
    renderer_->get_FrameWidth(&width);
    EXPECT_EQ(width, 256);

    AttachNew(800, 480);
    // Attaching may add entries of its own, so the log is emptied to leave only those of the next
    // Raise.
    log->Clear();
    const size_t before = sim::MadeBitmaps().size();
    source->Raise();
    EXPECT_EQ(log->Joined(), "Height,Width,FrameBuffer,LayoutChanged");
    ASSERT_EQ(MadeSince(before).size(), 2u) << "the pull makes both bitmaps; the unused one is dropped";
    // No SubmitFrame was made here, so a red pixel can come only from the frame pulled during
    // Raise.
    ASSERT_EQ(renderer_->Render(), S_OK);
    EXPECT_EQ(Shown().Pixel(400, 240), 0xFFFF0000u) << "the pulled frame is drawn";

    // Refresh without a device raises nothing; ApplySettings always raises.
    log->Clear();
    auto bare = NewRenderer();
    bare->add_LayoutChanged(rt::MakeDelegate<Velnar::Video::LayoutChangedHandler>([&](IInspectable*, IInspectable*) {
                                log->Add("bare");
                            }).Get(),
                            &token);
    // Two calls follow but one entry is expected: Refresh has no device and stays silent, and
    // ApplySettings raises the event.
    EXPECT_EQ(bare->Refresh(), S_OK);
    EXPECT_EQ(bare->ApplySettings(), S_OK);
    EXPECT_EQ(log->Joined(), "bare");
    bare.As<IClosable>()->Close();

    // Replacing the source removes the old registration; the renderer holds the source weakly.
    auto other = rt::Make<ScriptedSource>(64, 60, log);
    // The counts on both sources are checked because replacing takes two steps: the old
    // registration has to go and the new one has to arrive.
    ASSERT_EQ(renderer_->SetVideoSource(other.Get()), S_OK);
    EXPECT_EQ(source->Handlers(), 0u);
    EXPECT_EQ(other->Handlers(), 1u);
    ASSERT_EQ(renderer_->SetVideoSource(nullptr), S_OK);
    EXPECT_EQ(other->Handlers(), 0u);
    ASSERT_EQ(renderer_->SetVideoSource(other.Get()), S_OK);
    auto weak = NewRenderer();
    ASSERT_EQ(weak->SetVideoSource(other.Get()), S_OK);
    weak = nullptr;  // its final release closes it, which removes its registration
    log->Clear();
    // A registration left behind by the released renderer would log the reads a second time. This
    // source was never given a buffer, so the pull gets null, and LayoutChanged is raised all the
    // same.
    other->Raise();
    EXPECT_EQ(log->Joined(), "Height,Width,FrameBuffer,LayoutChanged");
    EXPECT_EQ(other->Handlers(), 1u);
}

// LayoutChanged is raised after DeviceLock is left: a handler may call back into the renderer,
// on its own thread or by waiting on another, and the outer call still succeeds.
TEST_F(RendererShape, ALayoutChangedHandlerMayCallBackIntoTheRenderer) {
    using Member = HRESULT (*)(IVideoRendererPublicNonVirtuals*);
    // Lambdas without captures convert to the plain function pointer Member, so each case can name
    // its inner call in the table.
    struct Case {
        const char* name;
        Member inner;
        bool otherThread;
    };
    const Case cases[] = {
        {"SetFrameSize", [](IVideoRendererPublicNonVirtuals* r) { return r->SetFrameSize(64, 60); }, false},
        {"ApplySettings", [](IVideoRendererPublicNonVirtuals* r) { return r->ApplySettings(); }, false},
        {"Refresh", [](IVideoRendererPublicNonVirtuals* r) { return r->Refresh(); }, false},
        {"Render", [](IVideoRendererPublicNonVirtuals* r) { return r->Render(); }, false},
        {"ApplySettings waited for on another thread",
         [](IVideoRendererPublicNonVirtuals* r) { return r->ApplySettings(); }, true},
    };
    AttachNew(800, 480);
    ASSERT_EQ(renderer_->SetFrameSize(256, 240), S_OK);
    IVideoRendererPublicNonVirtuals* renderer = renderer_.Get();  // the handler must not hold it
    for (const Case& c : cases) {
        // Plain variables are enough even when the other thread touches them: starting the thread
        // and joining it put the accesses in order.
        bool inside = false;
        int raised = 0;
        HRESULT inner = E_UNEXPECTED;
        EventRegistrationToken token{};
        ASSERT_EQ(renderer_->add_LayoutChanged(
                      rt::MakeDelegate<Velnar::Video::LayoutChangedHandler>([&](IInspectable*, IInspectable*) {
                          ++raised;
                          // An inner SetFrameSize or ApplySettings raises the event again, and
                          // without this check the handler would call itself without end.
                          if (inside) return;  // the inner call raises too
                          inside = true;
                          // The handler waits in join while the other thread calls ApplySettings,
                          // which needs the lock. If the event were raised with the lock held,
                          // each would wait for the other.
                          if (c.otherThread)
                              std::thread([&] { inner = c.inner(renderer); }).join();
                          else
                              inner = c.inner(renderer);
                      }).Get(),
                      &token),
                  S_OK)
            << c.name;
        EXPECT_EQ(renderer_->ApplySettings(), S_OK) << c.name;
        // `inner` starts as E_UNEXPECTED, so this also fails if the handler was never called.
        EXPECT_EQ(inner, S_OK) << c.name;
        EXPECT_GE(raised, 1) << c.name;
        // The handler refers to variables of this turn of the loop, so it must be removed before
        // they go out of scope.
        ASSERT_EQ(renderer_->remove_LayoutChanged(token), S_OK) << c.name;
    }
    ASSERT_EQ(renderer_->Render(), S_OK) << "the lock was left on every path";
}

// A host's buffer whose bytes start one past an aligned address.
class OffsetBuffer final : public rt::Object<OffsetBuffer, IBuffer, IBufferByteAccess> {
public:
    static constexpr std::u16string_view kName = kBufferClass;
    // One byte more than the pixels need, to make room for the shifted start: 64 x 60 x 4 + 1 =
    // 15361.
    OffsetBuffer(uint32_t width, uint32_t height, uint32_t color) : storage_(size_t(width) * height * 4 + 1) {
        // The pixel's address is not aligned for a uint32_t, so the value is copied in as bytes
        // and not assigned through a cast pointer.
        for (size_t i = 0; i < size_t(width) * height; ++i) std::memcpy(Bytes() + i * 4, &color, 4);
    }
    HRESULT get_Capacity(uint32_t* v) override { return Get(v, Length()); }
    HRESULT get_Length(uint32_t* v) override { return Get(v, Length()); }
    HRESULT put_Length(uint32_t) override { return E_NOTIMPL; }
    HRESULT Buffer(uint8_t** v) override { return Get(v, Bytes()); }

private:
    // The vector's memory is aligned for larger types, so one byte past its start is never a
    // multiple of four.
    uint8_t* Bytes() { return storage_.data() + 1; }
    // Leaves out the byte skipped at the front. Capacity and length both report this, so the
    // buffer is exactly as long as its frame.
    uint32_t Length() const { return uint32_t(storage_.size() - 1); }
    std::vector<uint8_t> storage_;
};

// The doubling filters read whole pixels; a misaligned frame is drawn as any other (the
// UBSan build checks the loads).
TEST_F(RendererShape, AMisalignedFrameIsFiltered) {
    AttachNew(800, 480);
    ASSERT_EQ(renderer_->SetFrameSize(64, 60), S_OK);
    auto frame = rt::Make<OffsetBuffer>(64, 60, kRed);
    for (int32_t mode : {2, 3}) {
        ASSERT_EQ(renderer_->put_FilterMode(mode), S_OK);
        // Setting the mode alone does not rebuild the filter, so ApplySettings has to come before
        // the frame is submitted.
        ASSERT_EQ(renderer_->ApplySettings(), S_OK) << "mode " << mode;
        ASSERT_EQ(renderer_->SubmitFrame(frame.Get()), S_OK) << "mode " << mode;
        ASSERT_EQ(renderer_->Render(), S_OK) << "mode " << mode;
        EXPECT_EQ(Shown().Pixel(400, 240), kRed) << "mode " << mode;
    }
}

TEST_F(RendererShape, BadSourceFramesAreSkipped) {
    struct Case {
        const char* what;
        bool null;
        uint32_t length;
    };
    const Case cases[] = {
        {"a null buffer", true, 0},
        {"a buffer one byte short", false, 256 * 240 * 4 - 1},
        {"an empty buffer", false, 0},
    };
    AttachNew(800, 480);
    auto log = std::make_shared<CallLog>();
    for (const Case& c : cases) {
        auto source = rt::Make<ScriptedSource>(256, 240, log);
        // The short buffer holds 245759 bytes where the frame needs 256 x 240 x 4 = 245760, so the
        // check must be exact to the byte. The empty one is a real buffer and so goes a different
        // way from null.
        source->SetBuffer(c.null ? nullptr : NewBuffer(c.length, c.length));
        // Mode 0 takes the frame as it is and mode 3 runs it through a doubling filter, so both
        // upload paths meet the bad buffer.
        for (int32_t mode : {0, 3}) {
            renderer_->put_FilterMode(mode);
            ASSERT_EQ(renderer_->SetVideoSource(source.Get()), S_OK) << c.what;
            const size_t before = sim::MadeBitmaps().size();
            log->Clear();
            source->Raise();
            EXPECT_EQ(log->Joined(), "Height,Width,FrameBuffer") << c.what << ", mode " << mode;
            // The buffer is rejected before a bitmap is created, so a bad frame leaves no
            // half-made target behind.
            EXPECT_TRUE(MadeSince(before).empty()) << c.what << ", mode " << mode;
        }
    }
}

TEST_F(RendererShape, CloseRemovesTheRegistrationAndALateHandlerDoesNothing) {
    auto log = std::make_shared<CallLog>();
    auto source = rt::Make<ScriptedSource>(256, 240, log);
    ASSERT_EQ(renderer_->SetVideoSource(source.Get()), S_OK);
    ASSERT_EQ(source->Handlers(), 1u);
    // Taken before Close, because it stands for a source that has already picked up the handler
    // when the renderer closes and calls it afterwards.
    auto handler = source->LastHandler();
    ASSERT_EQ(renderer_.As<IClosable>()->Close(), S_OK);
    EXPECT_EQ(source->Handlers(), 0u);
    log->Clear();
    EXPECT_EQ(handler->Invoke(source.Get(), nullptr), S_OK);
    EXPECT_EQ(log->Joined(), "") << "nothing is read from the source";

    // Every member of a closed renderer answers RO_E_CLOSED.
    int32_t value = 0;
    float zoom = 0;
    Rect rect{};
    ComPtr<IVNObjectContextPublicNonVirtuals> carrier;
    struct Case {
        const char* what;
        HRESULT hr;
    };
    auto overlay = rt::Make<RecordingOverlay>("A", log);
    // The calls are made while this array is being filled, in the order written, and the loop
    // below only compares their results. SubmitFrame is given null, which an open renderer accepts
    // with S_OK, so RO_E_CLOSED shows that the closed check comes first.
    const Case cases[] = {
        {"get_FilterMode", renderer_->get_FilterMode(&value)},
        {"put_ColorEffect", renderer_->put_ColorEffect(1)},
        {"get_MinimumZoom", renderer_->get_MinimumZoom(&zoom)},
        {"AddRenderer", renderer_->AddRenderer(overlay.Get())},
        {"SetVideoSource", renderer_->SetVideoSource(source.Get())},
        {"SetFrameSize", renderer_->SetFrameSize(256, 240)},
        {"SubmitFrame", renderer_->SubmitFrame(nullptr)},
        {"Render", renderer_->Render()},
        {"ApplySettings", renderer_->ApplySettings()},
        {"VideoRect", Context()->get_VideoRect(&rect)},
        {"Direct2DContext", Context()->get_Direct2DContext(carrier.Put())},
        {"Lock", renderer_.As<Velnar::Video::IDeviceResourcesPublicNonVirtuals>()->Lock()},
    };
    for (const Case& c : cases) EXPECT_EQ(c.hr, RO_E_CLOSED) << c.what;
    // Closing again is not an error, and TearDown relies on that when it closes the same renderer
    // once more.
    EXPECT_EQ(renderer_.As<IClosable>()->Close(), S_OK);
}

TEST_F(RendererShape, FrameSizeAndBufferChecks) {
    AttachNew(800, 480);
    struct Case {
        const char* what;
        int32_t filterMode;
        int32_t width, height;
        HRESULT expected;
    };
    // 65536 x 16384 x 4 is 2^32, one more than 32 bits hold, and 0x20000000 x 4 is 2^31, one more
    // than an Int32 pitch holds. 300000000 x 4 = 1.2e9 fits, but doubled it is a pitch of 2.4e9.
    // 20000 x 20000 x 4 = 1.6e9 fits as well, but doubling both sides makes it 6.4e9 bytes.
    const Case cases[] = {
        {"bytes beyond 32 bits", 0, 65536, 16384, E_INVALIDARG},
        {"a row beyond an Int32 pitch", 0, 0x20000000, 1, E_INVALIDARG},
        {"fits until doubled", 3, 300000000, 1, E_INVALIDARG},
        {"fits until doubled, 2xSaI", 2, 20000, 20000, E_INVALIDARG},
        {"large but whole", 0, 300000000, 1, S_OK},
    };
    for (const Case& c : cases) {
        renderer_->put_FilterMode(c.filterMode);
        // Sets a known good size first, so that the getters below can tell a refused size, which
        // leaves 64 x 60, from one that was taken over.
        ASSERT_EQ(renderer_->SetFrameSize(64, 60), S_OK) << c.what;
        EXPECT_EQ(renderer_->SetFrameSize(c.width, c.height), c.expected) << c.what;
        int32_t width = 0, height = 0;
        renderer_->get_FrameWidth(&width);
        renderer_->get_FrameHeight(&height);
        EXPECT_EQ(width, c.expected == S_OK ? c.width : 64) << c.what << ": a refused size changes nothing";
        EXPECT_EQ(height, c.expected == S_OK ? c.height : 60) << c.what;
    }
    // The filter is checked whenever it is rebuilt: a mode chosen after the size.
    renderer_->put_FilterMode(0);
    ASSERT_EQ(renderer_->SetFrameSize(300000000, 1), S_OK);
    renderer_->put_FilterMode(3);
    // The same size passed with mode 0 a moment ago. Only the rebuild with the doubling filter
    // finds that it no longer fits.
    EXPECT_EQ(renderer_->ApplySettings(), E_INVALIDARG);
    EXPECT_EQ(renderer_->SubmitFrame(SolidFrame(64, 60, kRed).Get()), E_INVALIDARG) << "far too short";

    // A buffer shorter than the frame is refused and never read past its end, also by the
    // filters (the sanitizers watch the reads).
    for (int32_t mode : {0, 1, 2, 3}) {
        renderer_->put_FilterMode(mode);
        ASSERT_EQ(renderer_->SetFrameSize(256, 240), S_OK);
        const size_t before = sim::MadeBitmaps().size();
        // One pixel short of the frame: 245760 - 4 = 245756 bytes.
        const uint32_t shortLength = 256 * 240 * 4 - 4;
        EXPECT_EQ(renderer_->SubmitFrame(NewBuffer(shortLength, shortLength).Get()), E_INVALIDARG) << mode;
        EXPECT_EQ(renderer_->SubmitFrame(NewBuffer(256 * 240 * 4, shortLength).Get()), E_INVALIDARG)
            << mode << ": the length counts, not the capacity";
        EXPECT_TRUE(MadeSince(before).empty()) << mode;
        // Null is no frame rather than a bad one, so it succeeds even though a short buffer is
        // refused.
        EXPECT_EQ(renderer_->SubmitFrame(nullptr), S_OK) << mode;
    }

    // Sizes of 0 or less mean no frame: nothing is made or drawn.
    const std::pair<int32_t, int32_t> noFrame[] = {{0, 240}, {256, 0}, {-256, 240}, {256, -1}};
    for (auto [w, h] : noFrame) {
        ASSERT_EQ(renderer_->SetFrameSize(w, h), S_OK);
        const size_t before = sim::MadeBitmaps().size();
        // The buffer would be large enough for a real frame, and the call still succeeds without
        // making a bitmap, because there is no size to read it by.
        EXPECT_EQ(renderer_->SubmitFrame(SolidFrame(256, 240, kRed).Get()), S_OK);
        EXPECT_TRUE(MadeSince(before).empty()) << w << " x " << h;
        EXPECT_EQ(Show(SolidFrame(256, 240, kRed).Get()).Pixel(400, 240), 0xFF000000u) << w << " x " << h;
    }
}

TEST_F(RendererShape, UploadsWithoutTheirTargetDoNothing) {
    // Before a panel: no context, no factory, no bitmap.
    ASSERT_EQ(renderer_->SetFrameSize(256, 240), S_OK);
    // A colour effect selects the imaging bitmap, whose factory also does not exist before a
    // panel, so this covers both kinds of target.
    renderer_->put_ColorEffect(1);
    ASSERT_EQ(renderer_->ApplySettings(), S_OK);
    EXPECT_EQ(renderer_->SubmitFrame(SolidFrame(256, 240, kRed).Get()), S_OK);
    EXPECT_EQ(renderer_->Render(), S_OK);
    // The whole list is checked without a count taken beforehand, so the test depends on starting
    // with an empty one.
    EXPECT_TRUE(sim::MadeBitmaps().empty());

    // After the panel was taken away again.
    AttachNew(800, 480);
    // A null panel detaches the renderer. Later frames must then be dropped just as they were
    // before the first panel, with success as the result.
    ASSERT_EQ(Attach(nullptr), S_OK);
    EXPECT_EQ(renderer_->SubmitFrame(SolidFrame(256, 240, kRed).Get()), S_OK);
    EXPECT_EQ(renderer_->Render(), S_OK);
    EXPECT_TRUE(sim::MadeBitmaps().empty());
}

TEST_F(RendererShape, AFailedImagingLockSkipsTheCopy) {
    AttachNew(800, 480);
    renderer_->put_ColorEffect(1);
    ASSERT_EQ(renderer_->SetFrameSize(256, 240), S_OK);
    const uint32_t first = Show(SolidFrame(256, 240, 0xFFFFFFFFu).Get()).Pixel(400, 240);
    EXPECT_EQ(first, 0xFFFFFFFFu);
    // The fault is not cleared between the two black frames, so the second one getting through
    // shows that it acts on a single lock. The frame that meets it is lost, but Show still expects
    // S_OK from submit and render.
    sim::SetFault(sim::kFaultImagingLock, E_ACCESSDENIED);
    EXPECT_EQ(Show(SolidFrame(256, 240, 0xFF000000u).Get()).Pixel(400, 240), first) << "the old frame stays";
    EXPECT_EQ(Show(SolidFrame(256, 240, 0xFF000000u).Get()).Pixel(400, 240), 0xFF000000u);
}

TEST_F(RendererShape, FailedEffectsAreNeverUsed) {
    struct Case {
        const char* what;
        bool beforePanel;  // the chain's bitmap-source and scale effects fail too
        // -1 leaves the fault in place until ClearFaults, and 1 fails a single call.
        int count;
    };
    const Case cases[] = {
        {"every effect", true, -1},
        {"the colour matrix", false, 1},
    };
    for (const Case& c : cases) {
        auto renderer = NewRenderer();
        renderer->put_ColorEffect(1);
        // When the fault is set decides which effect it hits. Set before attaching, it also fails
        // the effects made along with the device. Set after attaching, its single use falls on the
        // colour matrix, made when the frame size is given.
        if (c.beforePanel) sim::SetFault("D2DContext.CreateEffect", E_OUTOFMEMORY, c.count);
        auto panel = sim::CreateSwapChainPanel(800, 480);
        ASSERT_EQ(Attach(panel.Get(), renderer.Get()), S_OK) << c.what;
        if (!c.beforePanel) sim::SetFault("D2DContext.CreateEffect", E_OUTOFMEMORY, c.count);
        ASSERT_EQ(renderer->SetFrameSize(256, 240), S_OK) << c.what;
        ASSERT_EQ(renderer->SubmitFrame(SolidFrame(256, 240, kRed).Get()), S_OK) << c.what;
        ASSERT_EQ(renderer->Render(), S_OK) << c.what;
        sim::Image shown;
        ASSERT_EQ(sim::ReadPanel(panel.Get(), &shown), S_OK);
        // Red and not the grey 0xFF4C4C4C: a missing effect means the plain picture, neither black
        // nor an error.
        EXPECT_EQ(shown.Pixel(400, 240), 0xFFFF0000u) << c.what << ": drawn without the effect";
        sim::ClearFaults();
        renderer.As<IClosable>()->Close();
    }
}

// A source raising FormatChanged on its own thread while the host submits and renders.
TEST_F(RendererShape, FormatChangedFromAnotherThreadWhileRendering) {
    AttachNew(800, 480);
    auto log = std::make_shared<CallLog>();
    auto source = rt::Make<ScriptedSource>(64, 60, log);
    source->SetBuffer(SolidFrame(64, 60, kRed));
    ASSERT_EQ(renderer_->SetVideoSource(source.Get()), S_OK);
    renderer_->put_FilterMode(3);
    std::atomic<int> overlaps{0};  // Direct2D used from two threads at once
    // The observer may be called from either thread, which is why it counts in an atomic.
    sim::SetFailureObserver([&](const FailureInfo& f) {
        if (f.code == RPC_E_WRONG_THREAD) ++overlaps;
    });
    std::atomic<bool> stop{false};
    std::thread raiser([&] {
        for (int i = 0; !stop; ++i) {
            // Alternates between 32 x 30 and 64 x 60 so that each event changes the layout and the
            // bitmaps. The source's buffer stays at 64 x 60, 15360 bytes, which is long enough for
            // both sizes.
            source->SetSize(i % 2 ? 64 : 32, i % 2 ? 60 : 30);
            source->Raise();
            std::this_thread::yield();
        }
    });
    // Sized for the larger of the two formats, so SubmitFrame never meets a buffer that is too
    // short, whichever size is current when it runs.
    auto frame = SolidFrame(64, 60, kRed);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(renderer_->SubmitFrame(frame.Get()), S_OK);
        ASSERT_EQ(renderer_->Render(), S_OK);
        float zoom = 0;
        renderer_->get_LandscapeZoom(&zoom);
        ASSERT_TRUE(std::isfinite(zoom));
    }
    stop = true;
    // The thread is joined before the observer is taken off and the count read, since it could
    // still be reporting until then.
    raiser.join();
    sim::SetFailureObserver({});
    EXPECT_EQ(overlaps, 0);
    ASSERT_EQ(renderer_->SetVideoSource(nullptr), S_OK);
}

TEST_F(RendererShape, NothingIsLeftAlive) {
    // The count already includes the fixture's own renderer, so the test compares with this
    // baseline and not with 0.
    const int baseline = sim::LiveObjectCount();
    {
        // The inner scope makes the pointers let go of their objects before the count is taken
        // again.
        auto renderer = NewRenderer();
        auto source = test::Activate<IVNVideoSource>(kTestSourceClass);
        auto overlay = test::Activate<IVNVideoRenderer>(kTestOverlayClass);
        renderer->AddRenderer(overlay.Get());
        renderer->SetVideoSource(source.Get());
        auto panel = sim::CreateSwapChainPanel(800, 480);
        ASSERT_EQ(Attach(panel.Get(), renderer.Get()), S_OK);
        // An effect together with a doubling filter brings in the imaging bitmap, the effects and
        // the filter, so that more kinds of object have to be released.
        renderer->put_ColorEffect(2);
        renderer->put_FilterMode(2);
        ASSERT_EQ(renderer->SetFrameSize(256, 240), S_OK);
        ComPtr<IBuffer> frame;
        source->get_FrameBuffer(frame.Put());
        ASSERT_EQ(renderer->SubmitFrame(frame.Get()), S_OK);
        ASSERT_EQ(renderer->Render(), S_OK);
        // The panel is detached before Close, and the result is checked while the renderer can
        // still answer with something other than RO_E_CLOSED.
        ASSERT_EQ(Attach(nullptr, renderer.Get()), S_OK);
        renderer.As<IClosable>()->Close();
    }
    // Work still queued on the UI thread can hold references, so the queue has to run empty before
    // the objects are counted.
    sim::WaitForUiIdle();
    EXPECT_EQ(sim::LiveObjectCount(), baseline);
}

}  // namespace
