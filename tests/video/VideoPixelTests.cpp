// What the panel shows after SubmitFrame and Render: the picture inside VideoRect and
// black outside it, the colour effects, the turns, smoothing, and overlays above it.
#include "RendererTestSupport.h"

namespace {

using namespace plat;
using namespace video_test;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

using RendererPixels = RendererTest;

// A red frame in 800 x 480, contain: the picture covers x 144 to 655, every row.
TEST_F(RendererPixels, PictureInsideTheVideoRectBlackOutside) {
    struct Case {
        const char* what;
        int32_t filterMode;
        int32_t colorEffect;
        uint32_t inside;
        int tolerance;
    };
    const Case cases[] = {
        {"nearest", 0, 0, kRed, 0},
        {"linear", 1, 0, kRed, 0},
        {"2xSaI", 2, 0, kRed, 0},
        {"hq2x", 3, 0, kRed, 0},
        {"grey", 0, 1, 0xFF4C4C4Cu, 1},   // 0.299 of red
        {"sepia", 0, 2, 0xFF645945u, 1},  // 0.393, 0.349, 0.272 of red
        {"effect 5 as none", 0, 5, kRed, 0},
        {"hq2x grey: the scale is halved", 3, 1, 0xFF4C4C4Cu, 1},
        {"linear sepia", 1, 2, 0xFF645945u, 1},
    };
    AttachNew(800, 480);
    auto frame = SolidFrame(256, 240, kRed);
    for (const Case& c : cases) {
        renderer_->put_FilterMode(c.filterMode);
        renderer_->put_ColorEffect(c.colorEffect);
        ASSERT_EQ(renderer_->SetFrameSize(256, 240), S_OK) << c.what;
        Rect r = VideoRect();
        ASSERT_EQ(r.X, 144) << c.what;
        ASSERT_EQ(r.Width, 512) << c.what;
        sim::Image shown = Show(frame.Get());
        ASSERT_EQ(shown.width, 800u);
        // Away from the right and bottom edge, where 2xSaI blends with its black border.
        for (auto [x, y] : {std::pair{144u, 0u}, {400u, 240u}, {650u, 470u}})
            EXPECT_TRUE(Near(shown.Pixel(x, y), c.inside, c.tolerance))
                << c.what << " at " << x << "," << y << ": " << std::hex << shown.Pixel(x, y);
        for (auto [x, y] : {std::pair{143u, 240u}, {656u, 240u}, {0u, 0u}, {799u, 479u}})
            EXPECT_EQ(shown.Pixel(x, y), kBlack) << c.what << " at " << x << "," << y;
        if (c.filterMode != 2) {
            EXPECT_TRUE(Near(shown.Pixel(655, 479), c.inside, c.tolerance)) << c.what << ": the last pixel";
        }
    }
}

// Rotation 1, contain in 800 x 480: the picture turns a quarter counter-clockwise about
// the panel's centre and lies on x 175 to 624; the frame's top (red) goes to the left.
TEST_F(RendererPixels, AQuarterTurn) {
    struct Case {
        const char* what;
        int32_t rotation;
        uint32_t left, right;
    };
    const Case cases[] = {
        {"a quarter turn", 1, kRed, kBlue},
        {"three quarter turns", 3, kBlue, kRed},
    };
    AttachNew(800, 480);
    auto frame = Frame(256, 240, [](uint32_t, uint32_t y) { return y < 120 ? kRed : kBlue; });
    for (const Case& c : cases) {
        renderer_->put_Rotation(c.rotation);
        ASSERT_EQ(renderer_->Refresh(), S_OK) << c.what;  // the transform follows Rotation at Refresh
        ASSERT_EQ(renderer_->SetFrameSize(256, 240), S_OK) << c.what;
        sim::Image shown = Show(frame.Get());
        EXPECT_EQ(shown.Pixel(176, 240), c.left) << c.what;
        EXPECT_EQ(shown.Pixel(623, 240), c.right) << c.what;
        EXPECT_EQ(shown.Pixel(400, 0), shown.Pixel(400, 479)) << c.what << ": every row is covered";
        EXPECT_EQ(shown.Pixel(174, 240), kBlack) << c.what;
        EXPECT_EQ(shown.Pixel(625, 240), kBlack) << c.what;
    }
}

// Black and white halves: nearest keeps the edge hard, linear (FilterMode 1) blends it.
TEST_F(RendererPixels, FilterModeOneSmooths) {
    AttachNew(800, 480);
    auto frame = Frame(256, 240, [](uint32_t x, uint32_t) { return x < 128 ? kBlack : kWhite; });
    struct Case {
        const char* what;
        int32_t filterMode;
        int32_t colorEffect;
        bool blended;
    };
    const Case cases[] = {
        {"nearest", 0, 0, false},
        {"linear", 1, 0, true},
        {"nearest grey", 0, 1, false},
        {"linear grey", 1, 1, true},
    };
    for (const Case& c : cases) {
        renderer_->put_FilterMode(c.filterMode);
        renderer_->put_ColorEffect(c.colorEffect);
        ASSERT_EQ(renderer_->SetFrameSize(256, 240), S_OK);
        sim::Image shown = Show(frame.Get());
        // Frame column 127 ends at x 400; its two screen pixels are 398 and 399.
        const int edge = Red(shown.Pixel(399, 240));
        if (c.blended)
            EXPECT_TRUE(edge > 10 && edge < 245) << c.what << ": " << edge;
        else
            EXPECT_EQ(edge, 0) << c.what;
        EXPECT_EQ(Red(shown.Pixel(401, 240)) > 10, true) << c.what;
    }
}

TEST_F(RendererPixels, OverlaysAreDrawnAboveThePicture) {
    auto log = std::make_shared<CallLog>();
    auto overlay = rt::Make<RecordingOverlay>("A", log);
    overlay->FillOnRender({300, 200, 400, 300}, {0, 1, 0, 1});
    renderer_->AddRenderer(overlay.Get());
    AttachNew(800, 480);
    for (int32_t effect : {0, 1}) {
        renderer_->put_ColorEffect(effect);
        ASSERT_EQ(renderer_->SetFrameSize(256, 240), S_OK);
        sim::Image shown = Show(SolidFrame(256, 240, kWhite).Get());
        EXPECT_EQ(shown.Pixel(350, 250), 0xFF00FF00u) << effect;
        EXPECT_EQ(shown.Pixel(450, 250), kWhite) << effect;
        EXPECT_EQ(shown.Pixel(50, 250), kBlack) << effect;
    }
    // With a colour effect and no frame yet: black and the overlays only.
    renderer_->put_ColorEffect(1);
    ASSERT_EQ(renderer_->SetFrameSize(256, 240), S_OK);
    ASSERT_EQ(renderer_->Render(), S_OK);
    sim::Image shown = Shown();
    EXPECT_EQ(shown.Pixel(350, 250), 0xFF00FF00u);
    EXPECT_EQ(shown.Pixel(450, 250), kBlack);
    overlay->Forget();
}

// The test overlay: "SETTINGS" in black over a white picture filling the panel, centred.
TEST_F(RendererPixels, TheSettingsOverlayIsCentred) {
    auto overlay = test::Activate<IVNVideoRenderer>(kTestOverlayClass);
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay.TryAs<Velnar::Video::Internal::IStaticsVideoRendererPublicNonVirtuals>());
    renderer_->AddRenderer(overlay.Get());
    renderer_->put_PortraitScaling(2);
    AttachNew(800, 480);
    ASSERT_EQ(renderer_->SetFrameSize(256, 240), S_OK);
    sim::Image shown = Show(SolidFrame(256, 240, kWhite).Get());
    uint32_t left = shown.width, right = 0, top = shown.height, bottom = 0;
    for (uint32_t y = 0; y < shown.height; ++y)
        for (uint32_t x = 0; x < shown.width; ++x)
            if (Red(shown.Pixel(x, y)) < 64) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_LT(left, right) << "the text is drawn";
    EXPECT_NEAR((left + right) / 2.0, 400, 6);
    EXPECT_NEAR((top + bottom) / 2.0, 240, 8);
    EXPECT_GT(right - left, 300u) << "100 DIPs high letters";
    EXPECT_GT(bottom - top, 50u);
    EXPECT_LT(bottom - top, 100u);
    EXPECT_EQ(shown.Pixel(5, 5), kWhite);

    // Its members before a context, or before their resources, do nothing.
    auto fresh = test::Activate<IVNVideoRenderer>(kTestOverlayClass);
    EXPECT_EQ(fresh->CreateIndependentResources(), S_OK);
    EXPECT_EQ(fresh->CreateDeviceResources(), S_OK);
    EXPECT_EQ(fresh->CreateSizeDependentResources(), S_OK);
    EXPECT_EQ(fresh->Render(), S_OK);
    EXPECT_EQ(fresh->SetRendererContext(Context().Get()), S_OK);
    EXPECT_EQ(fresh->Render(), S_OK) << "no text format or brush yet";
    EXPECT_EQ(fresh.As<IClosable>()->Close(), S_OK);
    EXPECT_EQ(fresh->Render(), RO_E_CLOSED);
}

}  // namespace
