// The on-screen pad as a host and a renderer use it: properties and their clamps,
// fingers bound in one frame and pressing from the next, diagonals, sliding, ports,
// the touch offset, the light gun, the pinch commands, attachment, ReapplyMapping,
// drawing through a renderer context, Close, and bad input of every kind.
#include "PadTestSupport.h"

#include <platform/Activation.h>

#include <climits>
#include <future>
#include <limits>
#include <thread>

namespace {

using namespace test;

// A NaN compares unequal to everything, itself included, so the tests check what a NaN input turns
// into and never compare a result with kNaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Two ways to reach a pad are told apart here: get_Instance hands out one shared object however
// often it is asked, while activating the class makes a new one. The defaults are read from the
// newly activated pad, so nothing done to the shared instance can colour them.
TEST(VNInputTouchpad, ClassShapeAndDefaults) {
    ComPtr<plat::IActivationFactory> factory;
    ASSERT_EQ(GetFactory(kTouchpad, factory), S_OK);
    EXPECT_EQ(ClassName(factory.Get()), u"Velnar.Inputs.__VNInputTouchpadActivationFactory");
    auto statics = factory.As<IVNInputTouchpadStatics>();
    ComPtr<IVNInputTouchpadPublicNonVirtuals> one, two;
    ASSERT_EQ(statics->get_Instance(one.Put()), S_OK);
    ASSERT_EQ(statics->get_Instance(two.Put()), S_OK);
    EXPECT_EQ(one, two);
    auto made = Activate<IVNInputTouchpadPublicNonVirtuals>(kTouchpad);
    ASSERT_TRUE(made);
    EXPECT_NE(made, one);
    // One object has to answer for all of these interfaces, because hosts and renderers reach the
    // pad by QueryInterface from whichever one they hold.
    for (GUID iid : {IVNInputSource::iid, IVNVideoRenderer::iid, IVNInputSourcePublicNonVirtuals::iid,
                     IVNInputSourceProtectedVirtuals::iid, plat::IClosable::iid, plat::IWeakReferenceSource::iid}) {
        ComPtr<IUnknown> p;
        EXPECT_EQ(made->QueryInterface(iid, p.PutVoid()), S_OK) << std::hex << iid.Data1;
    }
    EXPECT_EQ(ClassName(made.Get()), kTouchpad);

    // The out values start at something other than the first expected result (-1, 0 and true
    // against 0, 1.0 and false), so a first getter that returns S_OK without writing is caught.
    int32_t i = -1;
    float f = 0;
    bool b = true;
    // Pointers to member functions let one loop read all the integer getters. The property's name
    // travels along, since a failure inside the loop would otherwise not say which getter it was.
    struct IntProperty {
        const char* what;
        HRESULT (IVNInputTouchpadPublicNonVirtuals::*get)(int32_t*);
        int32_t expected;
    };
    const IntProperty ints[] = {
        {"Port", &IVNInputTouchpadPublicNonVirtuals::get_Port, 0},
        {"ExtraButtonPlacement", &IVNInputTouchpadPublicNonVirtuals::get_ExtraButtonPlacement, 0},
        {"FaceButtonStyle", &IVNInputTouchpadPublicNonVirtuals::get_FaceButtonStyle, 0},
        {"FaceButtonCount", &IVNInputTouchpadPublicNonVirtuals::get_FaceButtonCount, 2},
        {"ExtraButtonCount", &IVNInputTouchpadPublicNonVirtuals::get_ExtraButtonCount, 2},
        {"ShoulderMode", &IVNInputTouchpadPublicNonVirtuals::get_ShoulderMode, 0},
        {"VerticalOffsetPercent", &IVNInputTouchpadPublicNonVirtuals::get_VerticalOffsetPercent, 0},
        {"VerticalOffsetPercent2", &IVNInputTouchpadPublicNonVirtuals::get_VerticalOffsetPercent2, 0},
        {"PointerX", &IVNInputTouchpadPublicNonVirtuals::get_PointerX, 0},
        {"PointerY", &IVNInputTouchpadPublicNonVirtuals::get_PointerY, 0},
    };
    for (const IntProperty& p : ints) {
        ASSERT_EQ((made.Get()->*p.get)(&i), S_OK) << p.what;
        EXPECT_EQ(i, p.expected) << p.what;
    }
    ASSERT_EQ(made->get_ControlScale(&f), S_OK);
    EXPECT_EQ(f, 1.0f);
    ASSERT_EQ(made->get_ControlScale2(&f), S_OK);
    EXPECT_EQ(f, 1.0f);
    for (auto get :
         {&IVNInputTouchpadPublicNonVirtuals::get_Mirrored, &IVNInputTouchpadPublicNonVirtuals::get_LightGunMode,
          &IVNInputTouchpadPublicNonVirtuals::get_IsPointerPressed}) {
        ASSERT_EQ((made.Get()->*get)(&b), S_OK);
        EXPECT_FALSE(b);
    }
    // The default screen is 256 by 232 at the origin. The light gun tests rely on it: they map the
    // touched picture onto this rectangle without setting it first.
    Rect screen{};
    ASSERT_EQ(made->get_ScreenRect(&screen), S_OK);
    EXPECT_EQ(screen.X, 0);
    EXPECT_EQ(screen.Y, 0);
    EXPECT_EQ(screen.Width, 256);
    EXPECT_EQ(screen.Height, 232);
    // The offset starts at (1, 1) so that the zeros read back must have been written by the
    // getter.
    Point offset{1, 1};
    ASSERT_EQ(made->get_TouchOffset(&offset), S_OK);
    EXPECT_EQ(offset.X, 0);
    EXPECT_EQ(offset.Y, 0);
    made.As<plat::IClosable>()->Close();
}

// Out-of-range values are accepted with S_OK and corrected, not refused, so a caller learns the
// value in force only by reading the property back.
TEST(VNInputTouchpad, SettersClamp) {
    auto pad = Activate<IVNInputTouchpadPublicNonVirtuals>(kTouchpad);
    ASSERT_TRUE(pad);
    struct ScaleCase {
        float set, read;
    };
    // The scale is held between 0.75 and 1.25. Infinities go to the nearer end, but NaN has no
    // nearer end and becomes the neutral 1.0. A clamp made of plain comparisons would let NaN
    // through, because each comparison with it is false. 1.1 lies inside the range and must come
    // back as exactly the same float.
    const ScaleCase scales[] = {{2.0f, 1.25f}, {0.5f, 0.75f},  {1.1f, 1.1f},
                                {kNaN, 1.0f},  {-kInf, 0.75f}, {kInf, 1.25f}};
    for (auto [put, get] : {std::pair{&IVNInputTouchpadPublicNonVirtuals::put_ControlScale,
                                      &IVNInputTouchpadPublicNonVirtuals::get_ControlScale},
                            std::pair{&IVNInputTouchpadPublicNonVirtuals::put_ControlScale2,
                                      &IVNInputTouchpadPublicNonVirtuals::get_ControlScale2}})
        for (const ScaleCase& c : scales) {
            float read = 0;
            ASSERT_EQ((pad.Get()->*put)(c.set), S_OK);
            ASSERT_EQ((pad.Get()->*get)(&read), S_OK);
            EXPECT_EQ(read, c.read) << c.set;
        }
    struct PercentCase {
        int32_t set, read;
    };
    // Percentages are held between 0 and 100: -5 reads back as 0 and 150 as 100. The two Int32
    // extremes show that the clamp does no arithmetic that could overflow before comparing.
    const PercentCase percents[] = {{-5, 0}, {150, 100}, {42, 42}, {INT32_MIN, 0}, {INT32_MAX, 100}};
    for (auto [put, get] : {std::pair{&IVNInputTouchpadPublicNonVirtuals::put_VerticalOffsetPercent,
                                      &IVNInputTouchpadPublicNonVirtuals::get_VerticalOffsetPercent},
                            std::pair{&IVNInputTouchpadPublicNonVirtuals::put_VerticalOffsetPercent2,
                                      &IVNInputTouchpadPublicNonVirtuals::get_VerticalOffsetPercent2}})
        for (const PercentCase& c : percents) {
            int32_t read = -1;
            ASSERT_EQ((pad.Get()->*put)(c.set), S_OK);
            ASSERT_EQ((pad.Get()->*get)(&read), S_OK);
            EXPECT_EQ(read, c.read) << c.set;
        }
    Point offset{};
    // Each coordinate is judged by itself: the NaN X becomes 0 while the valid 7 in Y is kept.
    ASSERT_EQ(pad->put_TouchOffset({kNaN, 7}), S_OK);
    ASSERT_EQ(pad->get_TouchOffset(&offset), S_OK);
    EXPECT_EQ(offset.X, 0) << "a NaN offset counts as none";
    EXPECT_EQ(offset.Y, 7);
    pad.As<plat::IClosable>()->Close();
}

// Default layout on 480 x 800: a finger is bound in its first frame and presses from its
// second, for as long as it lies in a zone; edges are included.
TEST_F(PadTest, OneFingerPressesTheZonesUnderIt) {
    struct Case {
        const char* what;
        Point at;
        std::vector<GB> pressed;
    };
    // The touch zones are larger than the picture and overlap at the corners, which is how
    // diagonals arise: (30, 650) lies in both the up and the left zone. The centre at (85, 700)
    // lies in none. (25, 600) is the very corner of the up zone and still counts.
    const Case cases[] = {
        {"up", {85, 610}, {GB::JOYPAD_UP}},
        {"up and left", {30, 650}, {GB::JOYPAD_UP, GB::JOYPAD_LEFT}},
        {"up and right", {140, 650}, {GB::JOYPAD_UP, GB::JOYPAD_RIGHT}},
        {"down and left", {30, 730}, {GB::JOYPAD_DOWN, GB::JOYPAD_LEFT}},
        {"down and right", {140, 730}, {GB::JOYPAD_DOWN, GB::JOYPAD_RIGHT}},
        {"the cross's centre", {85, 700}, {}},
        {"the up zone's corner", {25, 600}, {GB::JOYPAD_UP}},
        {"B", {375, 680}, {GB::JOYPAD_B}},
        {"A", {435, 720}, {GB::JOYPAD_A}},
        {"B and A overlap", {400, 700}, {GB::JOYPAD_B, GB::JOYPAD_A}},
        {"Select", {210, 790}, {GB::JOYPAD_SELECT}},
        {"Start", {270, 775}, {GB::JOYPAD_START}},
        {"nothing there", {300, 300}, {}},
    };
    // The cases share pointer id 1, so each has to release it and run a frame before the next one;
    // otherwise the next Down would be a second press of a known finger and its position would be
    // ignored.
    for (const Case& c : cases) {
        Down(1, c.at);
        Frame();
        EXPECT_TRUE(Pressed().empty()) << c.what << ": the binding frame presses nothing";
        Frame();
        EXPECT_EQ(Pressed(), c.pressed) << c.what;
        EXPECT_TRUE(Pressed(1).empty()) << c.what << ": port 1";
        Up(1);
        Frame();
        EXPECT_TRUE(Pressed().empty()) << c.what << ": released";
    }
}

// A finger is tied to the first region it is found in and stays tied until it is lifted. Only the
// position within that region is followed from frame to frame.
TEST_F(PadTest, SlidingKeepsTheRegion) {
    // Landing outside every region: bound in the first frame it lies in one.
    Down(1, {300, 300});
    Frame();
    Frame();
    // The two frames spent outside did not count as binding: after this move the finger still
    // needs one frame to be bound and another to press.
    Move(1, {85, 610});
    Frame();
    EXPECT_TRUE(Pressed().empty());
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_UP});
    // Inside the d-pad the direction follows the finger.
    Move(1, {85, 730});
    // One frame is enough here. The finger is already bound to the d-pad, so a change of direction
    // costs no second binding frame.
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_DOWN});
    // Onto a face button it presses nothing: the finger belongs to the d-pad.
    Move(1, {375, 680});
    Frame();
    EXPECT_TRUE(Pressed().empty());
    // No frame runs between the release and the new press. The pad must still take this as a new
    // finger with no region, or the old tie to the d-pad would keep B from being pressed.
    Up(1);
    Down(1, {375, 680});
    Frame();
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_B}) << "put down again there";
}

// Two fingers press in different regions at once. The expected list has B before up although the
// finger on up came first, so the order is not that of the touches.
TEST_F(PadTest, FingersTogetherAndPorts) {
    Down(1, {85, 610});
    Down(2, {375, 680});
    Frame();
    Frame();
    EXPECT_EQ(Pressed(), (std::vector<GB>{GB::JOYPAD_B, GB::JOYPAD_UP}));
    // A second press of a known pointer keeps its contact, region and position.
    Down(1, {435, 720});
    Frame();
    EXPECT_EQ(Pressed(), (std::vector<GB>{GB::JOYPAD_B, GB::JOYPAD_UP}));

    struct Case {
        int32_t port;
        int32_t written;
    };
    // Any port other than 0 is written as port 1, negative values included. The fingers stay down
    // throughout, so each step also shows that the next frame moves the presses to the new port
    // and leaves nothing in the other. Port 0 comes last to check the way back.
    for (const Case& c : {Case{7, 1}, Case{-3, 1}, Case{INT32_MIN, 1}, Case{1, 1}, Case{0, 0}}) {
        ASSERT_EQ(pad->put_Port(c.port), S_OK);
        Frame();
        EXPECT_EQ(Pressed(c.written), (std::vector<GB>{GB::JOYPAD_B, GB::JOYPAD_UP})) << c.port;
        EXPECT_TRUE(Pressed(1 - c.written).empty()) << c.port;
    }
}

TEST_F(PadTest, TouchOffsetMovesEveryTouch) {
    // The offset is subtracted from the window position: a touch at (95, 630) with offset (10, 20)
    // counts as (85, 610), inside the up zone, and the later move to (95, 750) counts as (85,
    // 730), inside the down zone.
    ASSERT_EQ(pad->put_TouchOffset({10, 20}), S_OK);
    Down(1, {95, 630});
    Frame();
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_UP});
    Move(1, {95, 750});
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_DOWN}) << "moves are offset too";
}

// Bars lying inside an earlier region's box: the finger on a bar presses the bar.
TEST_F(PadTest, BarsInsideOtherRegionsArePressable) {
    struct Case {
        const char* what;
        int32_t shoulder, faces, extras, placement;
        float scale;
        Point at;  // the bar's centre
        GB pressed;
    };
    // Where a bar lies within the box of the faces or the d-pad, the finger must not be bound to
    // that larger region just because it comes earlier. If it were, the bar could never be
    // pressed, since a bound finger presses nothing outside its own region.
    const Case cases[] = {
        {"Select above the faces, shoulder bars", 2, 2, 2, 2, 1, {355, 600}, GB::JOYPAD_SELECT},
        {"Start above the faces, shoulder bars", 2, 2, 2, 2, 1, {435, 600}, GB::JOYPAD_START},
        {"Select above six faces", 0, 6, 2, 2, 1, {355, 600}, GB::JOYPAD_SELECT},
        {"one Start above the d-pad, shoulder bars", 2, 2, 1, 1, 1, {85, 568.3f}, GB::JOYPAD_START},
        {"bottom Select at scale 1.25", 0, 2, 2, 0, 1.25f, {215, 791.6f}, GB::JOYPAD_SELECT},
    };
    // Every case sets all five properties, so nothing is inherited from the one before. The
    // setters alone leave the current layout in place; ReapplyMapping turns the new values into
    // zones.
    for (const Case& c : cases) {
        ASSERT_EQ(pad->put_ShoulderMode(c.shoulder), S_OK);
        ASSERT_EQ(pad->put_FaceButtonCount(c.faces), S_OK);
        ASSERT_EQ(pad->put_ExtraButtonCount(c.extras), S_OK);
        ASSERT_EQ(pad->put_ExtraButtonPlacement(c.placement), S_OK);
        ASSERT_EQ(pad->put_ControlScale(c.scale), S_OK);
        ASSERT_EQ(source->ReapplyMapping(), S_OK);
        Down(1, c.at);
        Frame();
        Frame();
        EXPECT_EQ(Pressed(), std::vector<GB>{c.pressed}) << c.what;
        // The finger must be lifted before the next case lays out again, so that its next press is
        // a new contact and is bound against the new zones.
        Up(1);
    }
}

// Six faces with shoulder bars and two extra bars: fourteen zones, every one pressable
// and drawn; then without extra bars their place presses nothing.
TEST_F(PadTest, TheLargestLayoutAndNone) {
    ASSERT_EQ(pad->put_FaceButtonCount(6), S_OK);
    ASSERT_EQ(pad->put_ShoulderMode(2), S_OK);
    Relayout();
    struct Case {
        const char* what;
        Point at;
        GB pressed;
    };
    // Select and Start hold the last indices, 12 and 13, so they would be the first to go missing
    // if a table were too short. R can be reached in two places, as a shoulder bar and as the
    // sixth face.
    const Case cases[] = {
        {"L bar", {65, 569}, GB::JOYPAD_L},
        {"R bar", {415, 569}, GB::JOYPAD_R},
        {"the last face, R", {423, 580}, GB::JOYPAD_R},
        {"Select, index 12", {220, 793}, GB::JOYPAD_SELECT},
        {"Start, index 13", {276, 793}, GB::JOYPAD_START},
    };
    for (const Case& c : cases) {
        Down(1, c.at);
        Frame();
        Frame();
        EXPECT_EQ(Pressed(), std::vector<GB>{c.pressed}) << c.what;
        Up(1);
    }
    ASSERT_EQ(Draw(), S_OK);
    // The fill is expected near 64, and the tolerance of 26 accepts 38 to 90, which keeps it well
    // apart from the bare background of 128.
    EXPECT_NEAR(Grey(canvas.Read().Pixel(276, 793)), 64, 26) << "Start drawn";

    // With no extra bars, both the zones and the drawing have to shrink. An entry left over from
    // the larger layout would show up as a press or as a grey patch at Start's old place.
    ASSERT_EQ(pad->put_ExtraButtonCount(0), S_OK);
    Relayout();
    Down(1, {276, 793});
    Frame();
    Frame();
    EXPECT_TRUE(Pressed().empty()) << "where Start was";
    Move(1, {276, 300});
    Frame();
    EXPECT_TRUE(Pressed().empty());
    Up(1);
    ASSERT_EQ(Draw(), S_OK);
    EXPECT_NEAR(Grey(canvas.Read().Pixel(276, 793)), 128, 2) << "no bar drawn";
}

TEST_F(PadTest, RotationAndButtonIds) {
    struct Case {
        const char* what;
        int32_t rotation;
        std::vector<GB> ids;
        int32_t faces;
        Point at;
        std::vector<GB> pressed;
    };
    // An empty id list keeps the zones' own buttons, and rotation then shifts the directions. A
    // list that is given replaces them by index in the order up, down, left, right, then the
    // faces, and rotation 1 no longer shifts the up zone. With two faces, B takes index 5, so the
    // X in the sixth place is pressed and the L at index 4 is skipped. Zones beyond the end of the
    // list press nothing.
    const Case cases[] = {
        {"rotation 1: up zone presses right", 1, {}, 2, {85, 610}, {GB::JOYPAD_RIGHT}},
        {"rotation 1: left zone presses up", 1, {}, 2, {0, 700}, {GB::JOYPAD_UP}},
        {"ids replace the zones'",
         1,
         {GB::JOYPAD_L2, GB::JOYPAD_R2, GB::JOYPAD_L3, GB::JOYPAD_R3},
         4,
         {85, 610},
         {GB::JOYPAD_L2}},
        {"ids 5 and 6 for two faces",
         0,
         {GB::JOYPAD_UP, GB::JOYPAD_DOWN, GB::JOYPAD_LEFT, GB::JOYPAD_RIGHT, GB::JOYPAD_L, GB::JOYPAD_X, GB::JOYPAD_Y},
         2,
         {375, 680},
         {GB::JOYPAD_X}},
        {"too few ids: the face presses nothing",
         0,
         {GB::JOYPAD_UP, GB::JOYPAD_DOWN, GB::JOYPAD_LEFT, GB::JOYPAD_RIGHT},
         2,
         {375, 680},
         {}},
        {"too few ids: the zones covered still press",
         0,
         {GB::JOYPAD_UP, GB::JOYPAD_DOWN},
         2,
         {30, 730},
         {GB::JOYPAD_DOWN}},
        {"an id of 20 presses nothing, 19 is pressed",
         0,
         {static_cast<GB>(20), static_cast<GB>(19)},
         2,
         {140, 650},
         {}},
        {"id 19", 0, {static_cast<GB>(20), static_cast<GB>(19)}, 2, {85, 730}, {static_cast<GB>(19)}},
        {"a negative id presses nothing", 0, {static_cast<GB>(-1)}, 2, {85, 610}, {}},
    };
    // Rotation and the button ids belong to the interface shared by input sources, not to the
    // pad's own, hence the second interface on the same object.
    auto base = pad.As<IVNInputSourcePublicNonVirtuals>();
    for (const Case& c : cases) {
        ASSERT_EQ(base->put_Rotation(c.rotation), S_OK);
        // The list is replaced in every case, by an empty one where the zones' own buttons are
        // wanted, so ids from an earlier case cannot linger.
        ASSERT_EQ(base->put_ButtonIds(rt::Make<rt::Vector<GB>>(rt::StoredVector<GB>(c.ids)).Get()), S_OK);
        ASSERT_EQ(pad->put_FaceButtonCount(c.faces), S_OK);
        ASSERT_EQ(source->ReapplyMapping(), S_OK) << c.what;
        Down(1, c.at);
        Frame();
        Frame();
        EXPECT_EQ(Pressed(), c.pressed) << c.what;
        // Ids from 0 to 19 are usable. An id such as 20 or -1 has to be dropped outright and not
        // carried over into a slot of the other port, so port 1 is read as well.
        EXPECT_TRUE(Pressed(1).empty()) << c.what << ": no id reaches the other port";
        Up(1);
    }
}

TEST_F(PadTest, NoLayoutPressesNothing) {
    // Before any layout: a new pad, attached, never given a context.
    auto fresh = Activate<IVNInputTouchpadPublicNonVirtuals>(kTouchpad);
    auto freshSource = fresh.As<IVNInputSource>();
    bool attached = false;
    ASSERT_EQ(freshSource->AttachWindow(plat::sim::AppWindow().Get(), &attached), S_OK);
    // Edges count as inside, so a zone left at all zeros would contain exactly the point (0, 0).
    // This finger would reveal such a zone, while the one at (85, 610) would reveal a default
    // layout.
    Down(9, {0, 0});
    Down(8, {85, 610});
    // Three frames are more than binding and pressing need, so a press cannot be missed for lack
    // of time.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(freshSource->UpdateFrame(), S_OK);
    for (int32_t id = 0; id < kButtonSlotsPerPort; ++id) {
        int16_t state = -1;
        ASSERT_EQ(freshSource->GetInputState(0, 1, 0, id, &state), S_OK);
        EXPECT_EQ(state, 0) << id;
    }
    // These releases also reach the fixture's pad, which is attached to the same window and has
    // seen both presses. Without them its later cases would start with stray fingers.
    Up(9);
    Up(8);
    freshSource->AttachWindow(nullptr, &attached);
    fresh.As<plat::IClosable>()->Close();

    // After a failed layout the old tables are not used either.
    struct Case {
        const char* what;
        plat::Size size;
    };
    // A size must be finite and not negative. When the layout fails, the pad gives up the previous
    // tables too; keeping them would let fingers press buttons placed for a window size that is no
    // longer true.
    for (const Case& c :
         {Case{"negative width", {-1, 800}}, Case{"NaN height", {480, kNaN}}, Case{"infinite width", {kInf, 800}}}) {
        context->SetLogicalSize(c.size);
        EXPECT_EQ(overlay->CreateSizeDependentResources(), E_INVALIDARG) << c.what;
        Down(1, {85, 610});
        Frame();
        Frame();
        EXPECT_TRUE(Pressed().empty()) << c.what;
        // Having no layout is not a drawing error: Render succeeds and leaves the canvas at its
        // background grey.
        EXPECT_EQ(Draw(), S_OK) << c.what;
        EXPECT_NEAR(Grey(canvas.Read().Pixel(85, 700)), 128, 2) << c.what << ": nothing drawn";
        Up(1);
        // Each case needs a good layout to lose, so the valid size is restored here. It also shows
        // that a failed layout does no lasting harm.
        context->SetLogicalSize({480, 800});
        Relayout();
        Down(1, {85, 610});
        Frame();
        Frame();
        EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_UP}) << c.what << ": laid out again";
        Up(1);
    }

    // Without a context the layout ends at once and leaves none.
    ASSERT_EQ(overlay->SetRendererContext(nullptr), S_OK);
    Relayout();
    Down(1, {85, 610});
    Frame();
    Frame();
    EXPECT_TRUE(Pressed().empty());
}

// One touch point tells the two layouts apart. (435, 720) is A in the default layout, but with one
// face the B around x = 395 reaches from 335 to 455 and covers it. As long as A is pressed, the
// new count has not been laid out.
TEST_F(PadTest, ReapplyMappingNeedsAVisibleAttachedWindow) {
    ASSERT_EQ(pad->put_FaceButtonCount(1), S_OK);  // one B, 120 wide, centred on (395, 700)
    plat::sim::SetWindowVisible(false);
    // ReapplyMapping answers S_OK even when it does nothing, so a host cannot tell from the result
    // whether the new mapping is in force.
    ASSERT_EQ(source->ReapplyMapping(), S_OK);
    Down(1, {435, 720});
    Frame();
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_A}) << "hidden: the old layout stays";
    Up(1);
    plat::sim::SetWindowVisible(true);
    bool attached = false;
    ASSERT_EQ(source->AttachWindow(nullptr, &attached), S_OK);
    ASSERT_EQ(source->ReapplyMapping(), S_OK);
    // Attaching again does not lay out either; the changed face count waits for the ReapplyMapping
    // further down.
    Attach(plat::sim::AppWindow().Get());
    Down(1, {435, 720});
    Frame();
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_A}) << "detached: the old layout stays";
    Up(1);
    ASSERT_EQ(source->ReapplyMapping(), S_OK);
    Down(1, {435, 720});
    Frame();
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_B});
}

// The landscape margin is the view's, whichever thread lays out: a thread without a view
// uses the orientation last seen on one that has it.
TEST_F(PadTest, LandscapeMarginDoesNotDependOnTheThread) {
    // Tells whether a new finger at this x and y = 610 presses up and nothing else. It releases
    // the finger itself, so it can be called repeatedly and across layouts.
    auto upPressedAt = [&](float x) {
        Down(1, {x, 610});
        Frame();
        Frame();
        const bool up = Pressed() == std::vector<GB>{GB::JOYPAD_UP};
        Up(1);
        return up;
    };
    plat::sim::SetViewOrientation(plat::ApplicationViewOrientation::Landscape);
    Relayout();  // on this thread: no view seen yet, so portrait
    EXPECT_TRUE(upPressedAt(30));
    // The result starts as a failure, so the assertion also fails if the function is never run on
    // the UI thread.
    HRESULT onUi = E_UNEXPECTED;
    plat::sim::RunOnUiThread([&] { onUi = overlay->CreateSizeDependentResources(); });
    ASSERT_EQ(onUi, S_OK);
    // In landscape the left edge of the up zone moves from 25 to 45. So 30 is inside only in
    // portrait, and 50 is inside in both, which proves the zone moved and did not vanish.
    EXPECT_FALSE(upPressedAt(30)) << "landscape: the cross starts at 45";
    EXPECT_TRUE(upPressedAt(50));
    ASSERT_EQ(source->ReapplyMapping(), S_OK);  // the host's thread has no view
    EXPECT_FALSE(upPressedAt(30)) << "the margin the view showed stays";
    Relayout();
    EXPECT_FALSE(upPressedAt(30));

    // An error from the view lookup is not taken for a thread without a view. It is passed on to
    // the caller instead of falling back to the remembered orientation.
    plat::sim::SetFault("ApplicationView.GetForCurrentView", E_ACCESSDENIED);
    EXPECT_EQ(overlay->CreateSizeDependentResources(), E_ACCESSDENIED);
    EXPECT_FALSE(upPressedAt(50)) << "a failed lookup leaves no layout";
}

// Bad input must neither fail a handler nor disturb other fingers. A position that is not a number
// simply lies in no zone; the contact itself is still tracked until its release.
TEST_F(PadTest, BadFingers) {
    // A release without a press, positions that are not numbers, hundreds of fingers,
    // ids used again after their release.
    EXPECT_EQ(Up(77).result, S_OK);
    Frame();
    for (Point p : {Point{kNaN, 610}, Point{85, kInf}, Point{-kInf, -kInf}}) {
        Down(2, p);
        Frame();
        Frame();
        EXPECT_TRUE(Pressed().empty());
        Up(2, p);
    }
    Down(3, {85, 610});
    Frame();
    Frame();
    // This finger is already bound to the d-pad and pressing. The NaN position has to be stored
    // like any other, since ignoring the move would leave up pressed.
    Move(3, {kNaN, kNaN});
    Frame();
    EXPECT_TRUE(Pressed().empty()) << "moved to nowhere";
    Up(3);

    // Three hundred fingers, spread from (375, 680) to (381, 684), all lie on B. The finger on up
    // comes down last, so it would be lost if the number of tracked contacts were capped below
    // this.
    for (uint32_t id = 100; id < 400; ++id) Down(id, {375.0f + float(id % 7), 680.0f + float(id % 5)});
    Down(1000, {85, 610});
    Frame();
    Frame();
    EXPECT_EQ(Pressed(), (std::vector<GB>{GB::JOYPAD_B, GB::JOYPAD_UP}));
    for (uint32_t id = 100; id < 400; ++id) Up(id);
    // One frame is enough to drop B for all three hundred releases, and the finger that stayed
    // down keeps its press.
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_UP});
    Up(1000);
    // The id comes back before any frame has run. If only frames removed released fingers, the new
    // press would be taken for the old one and keep its tie to the d-pad.
    Down(1000, {375, 680});
    Frame();
    EXPECT_TRUE(Pressed().empty()) << "a reused id is a new finger, bound anew";
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_B});
    Up(1000);
    // A release changes the contacts at once but the button slots only at the next UpdateFrame, so
    // a host sees a steady state within one frame.
    EXPECT_EQ(PressedSlots(), std::vector<int32_t>{Slot(0, GB::JOYPAD_B)}) << "until the next frame";
    Frame();
    EXPECT_TRUE(PressedSlots().empty());
}

TEST_F(PadTest, OnlyTheAttachedWindowsPointersCount) {
    auto other = plat::sim::NewWindow();
    EXPECT_EQ(plat::sim::SendPointerTo(other.Get(), PointerAction::Pressed, 1, {85, 610}).result, S_OK);
    Frame();
    Frame();
    EXPECT_TRUE(Pressed().empty()) << "not attached there";
    plat::sim::SendPointerTo(other.Get(), PointerAction::Released, 1, {85, 610});

    // Attaching to another window without detaching first moves the pad: from here on the
    // application window's pointers no longer reach it.
    Attach(other.Get());
    Down(2, {85, 610});
    Frame();
    Frame();
    EXPECT_TRUE(Pressed().empty()) << "the application window is not the pad's now";
    Up(2);
    plat::sim::SendPointerTo(other.Get(), PointerAction::Pressed, 3, {85, 610});
    Frame();
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_UP});
    // Ids, regions and releases work through the new window as before, and a lost capture must end
    // the finger like a release. Otherwise the button would stay down, as no release may ever
    // follow.
    plat::sim::SendPointerTo(other.Get(), PointerAction::CaptureLost, 3, {85, 610});
    Frame();
    EXPECT_TRUE(Pressed().empty()) << "a lost capture ends the finger";
    EXPECT_EQ(plat::sim::SendPointerTo(nullptr, PointerAction::Pressed, 1, {0, 0}).result, E_INVALIDARG);
}

TEST_F(PadTest, AttachmentRegistersAndResets) {
    const char* events[] = {"PointerPressed", "PointerMoved", "PointerReleased", "PointerExited", "PointerCaptureLost"};
    std::vector<int> attachedCounts;
    // The counts are taken while the pad is attached, so they include its own handlers. Detaching
    // must then lower each count by exactly one, whatever else is registered.
    for (const char* e : events) attachedCounts.push_back(plat::sim::WindowHandlerCount(e));
    const int recognizerHandlers = plat::sim::RecognizerHandlerCount();

    ASSERT_EQ(pad->put_LightGunMode(true), S_OK);
    // The picture covers the whole 480 by 800 area, so the same finger both presses up and fires
    // the light gun, and the detach has both states to clear.
    context->SetVideoRect({0, 0, 480, 800});
    Down(1, {85, 610});
    Frame();
    Frame();
    ASSERT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_UP});
    ASSERT_TRUE(Gun().pressed);
    bool attached = true;
    ASSERT_EQ(source->AttachWindow(nullptr, &attached), S_OK);
    // The out flag is true after a detach as well, so it does not tell whether a window is
    // attached. get_IsAttached does that further down.
    EXPECT_TRUE(attached);
    // No frame runs between the detach and this check. Once detached, the pad receives no
    // releases, so it has to clear the buttons and the gun itself or they would stay pressed.
    EXPECT_TRUE(Pressed().empty()) << "at once";
    EXPECT_FALSE(Gun().pressed);
    for (size_t i = 0; i < std::size(events); ++i)
        EXPECT_EQ(plat::sim::WindowHandlerCount(events[i]), attachedCounts[i] - 1) << events[i];
    EXPECT_EQ(plat::sim::RecognizerHandlerCount(), recognizerHandlers - 1);
    Frame();
    EXPECT_TRUE(Pressed().empty()) << "the finger is forgotten";
    ASSERT_EQ(pad.As<IVNInputSourcePublicNonVirtuals>()->get_IsAttached(&attached), S_OK);
    EXPECT_FALSE(attached);

    // Attaching an attached pad again registers once.
    Attach(plat::sim::AppWindow().Get());
    // The handlers of the first attach must be removed or kept, not doubled. With two sets, each
    // touch would be handled twice and one detach would leave a set behind.
    Attach(plat::sim::AppWindow().Get());
    for (size_t i = 0; i < std::size(events); ++i)
        EXPECT_EQ(plat::sim::WindowHandlerCount(events[i]), attachedCounts[i]) << events[i];

    // A failing registration is the attach's failure.
    ASSERT_EQ(source->AttachWindow(nullptr, &attached), S_OK);
    // PointerMoved is only one of five registrations. After its failure the pad must still be able
    // to attach normally once the fault is gone.
    plat::sim::SetFault("CoreWindow.add_PointerMoved", E_ACCESSDENIED);
    EXPECT_EQ(source->AttachWindow(plat::sim::AppWindow().Get(), &attached), E_ACCESSDENIED);
    plat::sim::ClearFaults();
    Attach(plat::sim::AppWindow().Get());
}

TEST_F(PadTest, LightGun) {
    context->SetVideoRect({100, 50, 512, 464});
    ASSERT_EQ(pad->put_LightGunMode(true), S_OK);
    struct Step {
        const char* what;
        PointerAction action;
        Point at;
        LightGun expected;
    };
    // The picture of 512 by 464 at (100, 50) maps onto the 256 by 232 screen, so distances halve:
    // (356, 282) gives (256 / 2, 232 / 2) = (128, 116). A press beside the picture is still
    // reported, (50, 50) as (-25, 0), but does not count as pressed. The far edge (612, 514) is
    // included and gives (256, 232). The steps build on one another, so their order matters.
    const Step steps[] = {
        {"press on the picture", PointerAction::Pressed, {356, 282}, {128, 116, true}},
        {"moves do not aim", PointerAction::Moved, {500, 500}, {128, 116, true}},
        {"release keeps the place", PointerAction::Released, {356, 282}, {128, 116, false}},
        {"press beside the picture", PointerAction::Pressed, {50, 50}, {-25, 0, false}},
        {"exit clears the flag", PointerAction::Exited, {50, 50}, {-25, 0, false}},
        {"the picture's far edge is in", PointerAction::Pressed, {612, 514}, {256, 232, true}},
    };
    for (const Step& s : steps) {
        // The gun is read without a frame in between: its position and flag are set in the pointer
        // handler, unlike the buttons.
        plat::sim::SendPointer(s.action, 1, s.at);
        const LightGun g = Gun();
        EXPECT_EQ(g.x, s.expected.x) << s.what;
        EXPECT_EQ(g.y, s.expected.y) << s.what;
        EXPECT_EQ(g.pressed, s.expected.pressed) << s.what;
    }
    Up(1);

    // With the offset (100, 50) subtracted, (456, 332) becomes (356, 282), the same point as in
    // the first step, and must again give (128, 116).
    ASSERT_EQ(pad->put_TouchOffset({100, 50}), S_OK);
    Down(2, {456, 332});
    EXPECT_EQ(Gun().x, 128);
    EXPECT_EQ(Gun().y, 116);
    EXPECT_TRUE(Gun().pressed);

    // The mode is switched off while the finger is still down, which freezes the gun as it was.
    // Neither the release nor a new press may change it from here on.
    ASSERT_EQ(pad->put_LightGunMode(false), S_OK);
    Up(2);
    EXPECT_TRUE(Gun().pressed) << "off: releases leave it";
    Down(3, {0, 0});
    EXPECT_EQ(Gun().x, 128) << "off: presses leave it";
    EXPECT_TRUE(Gun().pressed);
    Up(3);
}

// Converting a float that does not fit to an integer is undefined in C++, so the pad has to deal
// with empty pictures, overflow and NaN before it converts.
TEST_F(PadTest, LightGunOnUnusablePictures) {
    ASSERT_EQ(pad->put_LightGunMode(true), S_OK);
    struct Case {
        const char* what;
        Rect picture;
        Rect screen;
        Point at;
        LightGun expected;
    };
    const float big = 3e38f;
    // A picture without a finite, positive width and height gives 0 and no press. In the
    // saturating cases, 5 / 1e-30 * 256 is about 1.3e33, finite but far beyond Int32, and 5 /
    // 1e-38 exceeds the largest float, about 3.4e38, and is infinite. Both end at the Int32 limit
    // on their side. (1, 1) lies on the far edge of the 1 by 1 picture, so that case is also
    // pressed.
    const Case cases[] = {
        {"negative width", {100, 50, -5, 464}, {0, 0, 256, 232}, {100, 50}, {0, 0, false}},
        {"zero width", {100, 50, 0, 464}, {0, 0, 256, 232}, {100, 50}, {0, 0, false}},
        {"zero height", {100, 50, 512, 0}, {0, 0, 256, 232}, {100, 50}, {0, 0, false}},
        {"NaN width", {100, 50, kNaN, 464}, {0, 0, 256, 232}, {100, 50}, {0, 0, false}},
        {"infinite height", {100, 50, 512, kInf}, {0, 0, 256, 232}, {100, 50}, {0, 0, false}},
        {"beyond Int32 saturates", {0, 0, 1, 1}, {0, 0, big, -big}, {1, 1}, {INT32_MAX, INT32_MIN, true}},
        {"far beyond saturates", {0, 0, 1e-30f, 1e-30f}, {0, 0, 256, 232}, {5, -5}, {INT32_MAX, INT32_MIN, false}},
        {"infinite saturates", {0, 0, 1e-38f, 1e-38f}, {0, 0, 256, 232}, {5, -5}, {INT32_MAX, INT32_MIN, false}},
        {"NaN position answers 0", {0, 0, 512, 464}, {0, 0, 256, 232}, {kNaN, kNaN}, {0, 0, false}},
    };
    for (const Case& c : cases) {
        context->SetVideoRect(c.picture);
        ASSERT_EQ(pad->put_ScreenRect(c.screen), S_OK);
        Down(1, c.at);
        const LightGun g = Gun();
        EXPECT_EQ(g.x, c.expected.x) << c.what;
        EXPECT_EQ(g.y, c.expected.y) << c.what;
        EXPECT_EQ(g.pressed, c.expected.pressed) << c.what;
        Up(1);
    }
}

TEST_F(PadTest, PinchRaisesQuickLoadAndQuickSave) {
    struct Case {
        const char* what;
        float from, to;  // the fingers' distance when the second goes down, and at the end
        std::vector<IC> raised;
    };
    // Quick load needs an expansion above 100 and a scale above 3 together: 75 to 225 expands by
    // 150 but scales by exactly 3, and 20 to 120 scales by 6 but expands by exactly 100. Quick
    // save needs an expansion below -100, which 200 to 100 just misses.
    const Case cases[] = {
        {"spread: expansion 150, scale 4", 50, 200, {IC::QuickLoad}},
        {"pinched: expansion -150, scale 0.4", 250, 100, {IC::QuickSave}},
        {"scale 3 is not enough", 75, 225, {}},
        {"expansion exactly 100 is not enough", 20, 120, {}},
        {"expansion exactly -100 is not enough", 200, 100, {}},
    };
    for (const Case& c : cases) {
        Down(1, {100, 300});
        Down(2, {100 + c.from, 300});
        Move(2, {100 + c.to, 300});
        // The gesture is judged when the last finger leaves. Lifting the first one must raise
        // nothing, and the check right after it also empties the list for the final comparison.
        Up(1, {100, 300});
        EXPECT_TRUE(commands.TakeCommands().empty()) << c.what << ": one finger is still down";
        Up(2, {100 + c.to, 300});
        EXPECT_EQ(commands.TakeCommands(), c.raised) << c.what;
    }
    // A move carrying several points: the recognizer follows them in the order passed.
    Down(1, {100, 300});
    Down(2, {150, 300});
    // The finger goes from 50 to 200 away from the other one, a scale of 4 and an expansion of
    // 150, as in the first case but within a single event.
    const Point path[] = {{200, 300}, {260, 300}, {300, 300}};
    ASSERT_EQ(plat::sim::SendPointerPath(PointerAction::Moved, 2, path).result, S_OK);
    Up(1, {100, 300});
    Up(2, {300, 300});
    EXPECT_EQ(commands.TakeCommands(), std::vector<IC>{IC::QuickLoad}) << "a path to 200 apart";

    // The recognizer's values as a script gives them.
    plat::sim::ScriptManipulation({{0, 0}, 4.0f, 0, 150});
    Down(1, {100, 300});
    Down(2, {110, 300});
    Up(1);
    Up(2);
    auto raised = commands.TakeRaised();
    // This has to stop the test on a mismatch, because the next lines index the list.
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].command, IC::QuickLoad);
    EXPECT_EQ(raised[0].sender, source) << "the pad is the sender";
}

// The command is raised with no lock of the pad held: its handler may call the pad back,
// here from another thread, which a held state lock would block for good.
TEST_F(PadTest, PinchHandlerMayCallThePad) {
    commands.OnCommand([this](IC) {
        // A call from the same thread would prove little, since a recursive lock would let it
        // through. These three calls change the contacts, the button state and the layout.
        auto call = std::async(std::launch::async, [this] {
            HRESULT hr = source->ResetState();
            if (SUCCEEDED(hr)) hr = source->UpdateFrame();
            if (SUCCEEDED(hr)) hr = source->ReapplyMapping();
            return hr;
        });
        if (call.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return E_ABORT;
        return call.get();
    });
    // Spreading from 50 to 200 apart is a quick load, so the handler runs inside the release of
    // the second finger.
    Down(1, {100, 300});
    Down(2, {150, 300});
    Move(2, {300, 300});
    Up(1);
    EXPECT_EQ(Up(2).result, S_OK);
    EXPECT_EQ(commands.TakeCommands(), std::vector<IC>{IC::QuickLoad});
}

// Gesture recognition is a side path. When feeding it fails, the pad abandons the gesture but goes
// on tracking the finger, so buttons keep working without the recognizer.
TEST_F(PadTest, RecognizerFailures) {
    // A failed feed completes the gesture and the finger still counts.
    for (std::string_view fault : {plat::sim::kFaultProcessDownEvent, plat::sim::kFaultProcessMoveEvents}) {
        plat::sim::SetFault(fault, E_FAIL);
        Down(1, {300, 300});
        // The finger lands outside the regions and reaches the up zone only through this move, so
        // the press below proves that the move was recorded although the recognizer had failed.
        EXPECT_EQ(Move(1, {85, 610}).result, S_OK) << fault;
        Frame();
        Frame();
        EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_UP}) << fault;
        // Exactly one completion is expected per round, whether the down or the move was refused.
        // The count has to start from zero again in the second round.
        EXPECT_EQ(plat::sim::CallCount(plat::sim::kFaultCompleteGesture), 1) << fault;
        Up(1);
        plat::sim::ClearFaults();
    }
    plat::sim::SetFault(plat::sim::kFaultProcessUpEvent, E_FAIL);
    Down(1, {85, 610});
    // The finger must be removed even though the recognizer refuses the release; otherwise up
    // would stay pressed with no finger on the pad.
    EXPECT_EQ(Up(1).result, S_OK);
    Frame();
    EXPECT_TRUE(Pressed().empty()) << "released all the same";
    // A failing CompleteGesture is the handler's failure; the pad goes on afterwards.
    plat::sim::SetFault(plat::sim::kFaultProcessDownEvent, E_FAIL);
    plat::sim::SetFault(plat::sim::kFaultCompleteGesture, E_ACCESSDENIED);
    // Here the feed fails and so does the cleanup after it. Only the second failure reaches the
    // event's sender, as the feed's own error is swallowed.
    EXPECT_EQ(Down(1, {85, 610}).result, E_ACCESSDENIED);
    plat::sim::ClearFaults();
    Up(1);
    Down(1, {85, 610});
    Frame();
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_UP});
}

TEST_F(PadTest, DisabledPadPressesAndDrawsNothing) {
    auto base = pad.As<IVNInputSourcePublicNonVirtuals>();
    Down(1, {85, 610});
    Frame();
    Frame();
    ASSERT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_UP});
    // Disabling also resets the pad, so the finger held down is forgotten. Enabling it again does
    // not bring the press back; the finger has to be lifted and put down anew.
    ASSERT_EQ(base->put_IsEnabled(false), S_OK);
    Frame();
    EXPECT_TRUE(Pressed().empty());
    // A disabled pad still answers Render with S_OK, so a renderer need not ask whether it is
    // enabled.
    EXPECT_EQ(Draw(), S_OK);
    EXPECT_NEAR(Grey(canvas.Read().Pixel(85, 660)), 128, 2);
    ASSERT_EQ(base->put_IsEnabled(true), S_OK);
    Frame();
    EXPECT_TRUE(Pressed().empty()) << "the reset forgot the finger";
}

// Grey 128 under the pad's black at 50% becomes 64; the outline is white at 80%.
TEST_F(PadTest, DrawsTheLayout) {
    ASSERT_EQ(Draw(), S_OK);
    auto image = canvas.Read();
    struct Probe {
        const char* what;
        uint32_t x, y;
        int grey;
    };
    // (40, 650) lies inside the up and left touch zones yet shows the background: the cross is
    // drawn smaller than the area that reacts to fingers.
    const Probe probes[] = {
        {"cross centre", 85, 700, 64},
        {"up arm", 85, 660, 64},
        {"B", 375, 680, 64},
        {"A", 435, 720, 64},
        {"Select", 220, 793, 64},
        {"Start", 276, 793, 64},
        {"beside the cross", 40, 650, 128},
        {"between the faces", 430, 660, 128},
        {"above the pad", 240, 400, 128},
    };
    for (const Probe& p : probes) {
        const uint32_t pixel = image.Pixel(p.x, p.y);
        EXPECT_NEAR(Grey(pixel), p.grey, 26) << p.what << std::hex << " " << pixel;
        // Red and blue must be equal, because a tint could still average to the right grey. The
        // shift binds more tightly than the mask, so the expression is (pixel >> 16) & 0xFF.
        EXPECT_EQ(pixel >> 16 & 0xFF, pixel & 0xFF) << p.what << ": grey";
    }
    // The outline at the top of the up arm lies where rows 639 and 640 meet, so either row may
    // carry it, and the brighter one is taken. White at 80% over 128 gives about 230, against 64
    // for the fill and 128 for the background.
    EXPECT_GT(std::max(Grey(image.Pixel(85, 639)), Grey(image.Pixel(85, 640))), 150) << "the outline";

    // Four faces: Y green, B yellow, X blue, A red under the outline.
    ASSERT_EQ(pad->put_FaceButtonCount(4), S_OK);
    Relayout();
    ASSERT_EQ(Draw(), S_OK);
    image = canvas.Read();
    struct Colour {
        const char* what;
        uint32_t x, y;
        bool red, green, blue;
    };
    // The letters sit around (399, 692), each 48 away from it. Yellow for B shows as red and green
    // together, so each channel is only tested for being clearly present, above 80.
    const Colour colours[] = {
        {"Y, left", 351, 692, false, true, false},
        {"B, bottom", 399, 740, true, true, false},
        {"X, top", 399, 644, false, false, true},
        {"A, right", 447, 692, true, false, false},
    };
    for (const Colour& c : colours) {
        const uint32_t pixel = image.Pixel(c.x, c.y);
        EXPECT_EQ((pixel >> 16 & 0xFF) > 80, c.red) << c.what << std::hex << " " << pixel;
        EXPECT_EQ((pixel >> 8 & 0xFF) > 80, c.green) << c.what << std::hex << " " << pixel;
        EXPECT_EQ((pixel & 0xFF) > 80, c.blue) << c.what << std::hex << " " << pixel;
    }
}

// ReapplyMapping lays out on the host's thread without touching the renderer's Direct2D
// objects; the geometry follows at the renderer's next draw.
TEST_F(PadTest, ReapplyMappingLeavesDirect2DToTheRenderer) {
    ASSERT_EQ(Draw(), S_OK);
    // Clearing the faults also starts the call counts again, so the geometry made for the first
    // draw is not counted below.
    plat::sim::ClearFaults();
    // Mirroring puts the cross's centre at 480 - 85 = 395, so one touch and two pixels show which
    // side is in use.
    ASSERT_EQ(pad->put_Mirrored(true), S_OK);
    ASSERT_EQ(source->ReapplyMapping(), S_OK);
    EXPECT_EQ(plat::sim::CallCount("D2DFactory.CreatePathGeometry"), 0);
    Down(1, {395, 610});
    Frame();
    Frame();
    EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_UP}) << "the tables are laid out at once";
    Up(1);
    ASSERT_EQ(Draw(), S_OK);
    EXPECT_GT(plat::sim::CallCount("D2DFactory.CreatePathGeometry"), 0);
    auto image = canvas.Read();
    EXPECT_NEAR(Grey(image.Pixel(395, 700)), 64, 26) << "the cross on the right";
    EXPECT_NEAR(Grey(image.Pixel(85, 700)), 128, 4) << "nothing left on the left";
}

// The renderer's factory may be made again while its drawing context stays: the pad's
// geometry comes from the factory of the context it is drawn in.
TEST_F(PadTest, GeometryBelongsToTheDrawingContext) {
    ComPtr<plat::ID2D1Factory2> other;
    ASSERT_EQ(
        D2D1CreateFactory(plat::D2D1_FACTORY_TYPE_SINGLE_THREADED, plat::ID2D1Factory2::iid, nullptr, other.PutVoid()),
        S_OK);
    // The renderer names one factory here while its drawing context comes from another. Geometry
    // made by the named factory could not be drawn, so the pad must ask the drawing context for
    // its factory.
    context->SetDirect2D(other.Get(), canvas.context.Get());
    Relayout();
    ASSERT_EQ(Draw(), S_OK);
    EXPECT_NEAR(Grey(canvas.Read().Pixel(85, 700)), 64, 26);

    // What the platform does with geometry of another factory.
    ComPtr<plat::ID2D1EllipseGeometry> foreign;
    plat::D2D1_ELLIPSE e{{10, 10}, 5, 5};
    ASSERT_EQ(other->CreateEllipseGeometry(&e, foreign.Put()), S_OK);
    ComPtr<plat::ID2D1SolidColorBrush> brush;
    plat::D2D1_COLOR_F white{1, 1, 1, 1};
    ASSERT_EQ(canvas.context->CreateSolidColorBrush(&white, nullptr, brush.Put()), S_OK);
    // FillGeometry returns no result of its own; Direct2D reports the mismatch when drawing ends,
    // so it shows up as the result of the whole pass.
    EXPECT_EQ(canvas.Pass([&] { canvas.context->FillGeometry(foreign.Get(), brush.Get(), nullptr); }),
              D2DERR_WRONG_FACTORY);

    // The device made again: a new context on a new factory, the brushes made again.
    canvas.MakeDirect2D();
    context->SetDirect2D(canvas.factory.Get(), canvas.context.Get());
    // Only the device resources are made again, with no new layout. The geometry still belongs to
    // the old factory at this point, and the draw below has to replace it.
    ASSERT_EQ(overlay->CreateDeviceResources(), S_OK);
    ASSERT_EQ(Draw(), S_OK);
    EXPECT_NEAR(Grey(canvas.Read().Pixel(85, 700)), 64, 26) << "drawn after the device came back";
}

TEST_F(PadTest, FailedCreationsAreNotUsed) {
    struct Case {
        const char* fault;
        // How many creations fail, counting from the next one. With brushes, 1 takes away the fill
        // only, and 2 takes away the outline as well.
        int count;
        bool drawn;  // anything of the pad on the canvas
    };
    const Case cases[] = {
        {"D2DFactory.CreatePathGeometry", 1, false},
        {"D2DFactory.CreatePathGeometry", 3, false},
        {"D2DContext.CreateSolidColorBrush", 1, true},  // the fill: only the outline is drawn
        {"D2DContext.CreateSolidColorBrush", 2, false},
    };
    for (const Case& c : cases) {
        plat::sim::SetFault(c.fault, E_OUTOFMEMORY, c.count);
        // A failed brush or geometry is not reported by any of these three calls. The pad simply
        // leaves out what it could not make and must not draw with a null object.
        ASSERT_EQ(overlay->CreateDeviceResources(), S_OK) << c.fault;
        EXPECT_EQ(overlay->CreateSizeDependentResources(), S_OK) << c.fault;
        EXPECT_EQ(Draw(), S_OK) << c.fault;
        auto image = canvas.Read();
        EXPECT_NEAR(Grey(image.Pixel(85, 700)), 128, 4) << c.fault << ": no fill";
        // A difference of more than 4 from the background in either direction counts as drawn,
        // since here the outline lies over bare grey and not over the fill.
        EXPECT_EQ(std::abs(Grey(image.Pixel(85, 640)) - 128) > 4, c.drawn) << c.fault << ": outline";
        plat::sim::ClearFaults();
        Down(1, {85, 610});
        Frame();
        Frame();
        EXPECT_EQ(Pressed(), std::vector<GB>{GB::JOYPAD_UP}) << c.fault << ": the tables do not need Direct2D";
        Up(1);
    }
    // Brushes and geometry are made in separate steps, so both are repeated now that the creations
    // succeed again.
    ASSERT_EQ(overlay->CreateDeviceResources(), S_OK);
    Relayout();
    ASSERT_EQ(Draw(), S_OK);
    EXPECT_NEAR(Grey(canvas.Read().Pixel(85, 700)), 64, 26) << "made again";
}

TEST_F(PadTest, CloseEndsEverything) {
    const char* events[] = {"PointerPressed", "PointerMoved", "PointerReleased", "PointerExited", "PointerCaptureLost"};
    std::vector<int> before;
    for (const char* e : events) before.push_back(plat::sim::WindowHandlerCount(e));
    const int recognizerHandlers = plat::sim::RecognizerHandlerCount();
    // The finger is left down so that Close has a live contact and an unfinished gesture to end.
    // Its later move and release reach a window without the pad's handlers and must do no harm.
    Down(1, {85, 610});
    ASSERT_EQ(pad.As<plat::IClosable>()->Close(), S_OK);
    // A second Close succeeds and changes nothing: the handler counts below must have dropped by
    // one, not by two.
    ASSERT_EQ(pad.As<plat::IClosable>()->Close(), S_OK);
    for (size_t i = 0; i < std::size(events); ++i)
        EXPECT_EQ(plat::sim::WindowHandlerCount(events[i]), before[i] - 1) << events[i];
    EXPECT_EQ(plat::sim::RecognizerHandlerCount(), recognizerHandlers - 1);
    EXPECT_EQ(Move(1, {85, 620}).result, S_OK);
    EXPECT_EQ(Up(1).result, S_OK);

    int32_t i = 0;
    float f = 0;
    bool b = false;
    Rect r{};
    Point p{};
    int16_t s = 0;
    EventRegistrationToken t{};
    // After Close these methods answer RO_E_CLOSED, and that check comes before the arguments are
    // looked at: the null handler given to add_CommandRaised and the null window given to
    // AttachWindow must not change the answer.
    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        {"get_Port", [&] { return pad->get_Port(&i); }},
        {"put_Port", [&] { return pad->put_Port(1); }},
        {"get_ControlScale", [&] { return pad->get_ControlScale(&f); }},
        {"put_ControlScale", [&] { return pad->put_ControlScale(1); }},
        {"get_Mirrored", [&] { return pad->get_Mirrored(&b); }},
        {"put_LightGunMode", [&] { return pad->put_LightGunMode(true); }},
        {"get_PointerX", [&] { return pad->get_PointerX(&i); }},
        {"get_IsPointerPressed", [&] { return pad->get_IsPointerPressed(&b); }},
        {"get_ScreenRect", [&] { return pad->get_ScreenRect(&r); }},
        {"put_TouchOffset", [&] { return pad->put_TouchOffset({}); }},
        {"get_TouchOffset", [&] { return pad->get_TouchOffset(&p); }},
        {"SetRendererContext", [&] { return overlay->SetRendererContext(context.Get()); }},
        {"CreateIndependentResources", [&] { return overlay->CreateIndependentResources(); }},
        {"CreateDeviceResources", [&] { return overlay->CreateDeviceResources(); }},
        {"CreateSizeDependentResources", [&] { return overlay->CreateSizeDependentResources(); }},
        {"Render", [&] { return overlay->Render(); }},
        {"AttachWindow", [&] { return source->AttachWindow(nullptr, &b); }},
        {"ReapplyMapping", [&] { return source->ReapplyMapping(); }},
        {"ResetState", [&] { return source->ResetState(); }},
        {"UpdateFrame", [&] { return source->UpdateFrame(); }},
        {"GetInputState", [&] { return source->GetInputState(0, 1, 0, 4, &s); }},
        {"add_CommandRaised", [&] { return source->add_CommandRaised(nullptr, &t); }},
    };
    for (const auto& [what, call] : calls) EXPECT_EQ(call(), RO_E_CLOSED) << what;
}

// Pointer events from the UI thread and frames from the host's, at once.
TEST_F(PadTest, FingersWhileFramesRun) {
    ASSERT_EQ(pad->put_LightGunMode(true), S_OK);
    context->SetVideoRect({0, 0, 480, 800});
    std::atomic<bool> done{false};
    // This thread plays the host and the renderer together: it advances frames, reads a button and
    // draws, while the other one changes the contacts, the gun and the layout.
    std::thread frames([&] {
        while (!done.load()) {
            source->UpdateFrame();
            int16_t state = 0;
            source->GetInputState(0, 1, 0, 4, &state);
            Draw();
        }
    });
    for (uint32_t round = 0; round < 50; ++round) {
        plat::sim::SendPointer(PointerAction::Pressed, round % 3, {85, 610});
        plat::sim::SendPointer(PointerAction::Moved, round % 3, {375, 680});
        // In rounds 0, 10, 20, 30 and 40 the zones are laid out again while a finger is down and
        // the other thread may be using or drawing them.
        if (round % 10 == 0) source->ReapplyMapping();
        plat::sim::SendPointer(PointerAction::Released, round % 3, {375, 680});
    }
    // The flag has to be set before the join, as the loop ends only when it sees it.
    done.store(true);
    frames.join();
    // The last frame on the other thread may have run before the final release, and buttons change
    // only in a frame, so one more is needed before the check.
    Frame();
    EXPECT_TRUE(Pressed().empty());
}

}  // namespace
