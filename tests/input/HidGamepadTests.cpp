// The HID gamepad source through activation by name and simulated devices: which
// devices it opens, button numbering and the orders, axes and the hat, ports, removal
// and detaching, button events, turbo across two devices, reports that come late, and
// its records.
#include "HidTestSupport.h"

#include <platform/sim/Sim.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace {

using namespace test;
using plat::sim::HidAxis;
using plat::sim::HidGamepad;
using plat::sim::HidHat;

// Expected lists below are written in ascending id order, the order in which Pressed gives them:
// DOWN (5) stands before RIGHT (7).
constexpr int32_t B = 0, Yb = 1, SELECT = 2, START = 3, UP = 4, DOWN = 5, LEFT = 6, RIGHT = 7, A = 8, Xb = 9, L = 10,
                  R = 11;
using Ids = std::vector<int32_t>;

TEST(VNInputHIDGamepad, NewSourceAndItsStatics) {
    auto hid = Activate<IVNInputHIDGamepadPublicNonVirtuals>(u"Velnar.Inputs.VNInputHIDGamepad");
    ASSERT_TRUE(hid);
    EXPECT_EQ(ClassName(hid.Get()), u"Velnar.Inputs.VNInputHIDGamepad");
    EXPECT_TRUE(hid.TryAs<IVNInputHIDGamepadProtectedNonVirtuals>());
    EXPECT_TRUE(hid.TryAs<IVNInputSourcePublicNonVirtuals>());
    // Both start at values other than the defaults, so getters that write nothing would fail.
    int32_t swap = -1;
    bool events = true;
    ASSERT_EQ(hid->get_SwapPorts(&swap), S_OK);
    ASSERT_EQ(hid->get_RaiseButtonEvents(&events), S_OK);
    EXPECT_EQ(swap, 0);
    EXPECT_FALSE(events);
    EXPECT_TRUE(plat::sim::StartedHidWatchers().empty()) << "nothing watched before attaching";

    ComPtr<IVNInputHIDGamepadStatics> statics;
    ASSERT_EQ(GetFactory<IVNInputHIDGamepadStatics>(u"Velnar.Inputs.VNInputHIDGamepad", statics), S_OK);
    EXPECT_EQ(ClassName(statics.Get()), u"Velnar.Inputs.__VNInputHIDGamepadActivationFactory");
    ComPtr<IVNInputHIDGamepadPublicNonVirtuals> one, two;
    ASSERT_EQ(statics->get_Instance(one.Put()), S_OK);
    ASSERT_EQ(statics->get_Instance(two.Put()), S_OK);
    EXPECT_EQ(one, two);
    // The process-wide source and an activated one are separate objects, so the state of one does
    // not show in the other.
    EXPECT_FALSE(plat::SameObject(one.Get(), hid.Get()));
}

TEST_F(HidGamepadTest, AttachingStartsTwoWatchersOnceAndDetachingStopsThem) {
    // Lists the usages in the order the watchers report themselves as started, so the comparison
    // fixes their number and order too.
    auto selectors = [] {
        std::vector<std::pair<uint16_t, uint16_t>> s;
        for (HidUsage u : plat::sim::StartedHidWatchers()) s.emplace_back(u.page, u.usage);
        return s;
    };
    const std::vector<std::pair<uint16_t, uint16_t>> both = {{1, 5}, {1, 4}};
    Attach();
    EXPECT_EQ(selectors(), both);
    // Neither attaching again nor reapplying may start the watchers anew, as that would announce
    // plugged devices a second time.
    Attach();
    ASSERT_EQ(source->ReapplyMapping(), S_OK);
    EXPECT_EQ(selectors(), both) << "no new watcher";
    bool attached = false;
    ASSERT_EQ(hid.As<IVNInputSourcePublicNonVirtuals>()->get_IsAttached(&attached), S_OK);
    EXPECT_TRUE(attached);
    Detach();
    EXPECT_TRUE(selectors().empty());
}

TEST_F(HidGamepadTest, WhichDevicesAreOpened) {
    struct Case {
        std::u16string id;
        bool enabled;
        HidUsage collection;
        bool opened;
    };
    // An id containing IG_ is passed over, but ig_ is not, so the match depends on case. The mouse
    // has collection 1/2, which neither watcher covers, and the disabled pad is announced but must
    // not be opened.
    const Case cases[] = {
        {u"HID\\VID_1234&PID_0001\\pad", true, {1, 5}, true},
        {u"HID\\VID_1234&PID_0002\\stick", true, {1, 4}, true},
        {u"HID\\VID_045E&PID_028E&IG_00\\xinput", true, {1, 5}, false},
        {u"HID\\VID_045E&PID_028E&ig_00\\lower", true, {1, 5}, true},
        {u"HID\\VID_1234&PID_0003\\disabled", false, {1, 5}, false},
        {u"HID\\VID_1234&PID_0004\\mouse", true, {1, 2}, false},
    };
    // One attachment serves all cases, so each device must leave port 0 empty for the next one.
    Attach();
    for (const Case& c : cases) {
        HidDeviceSetup setup = HidGamepad(c.id, u"Device", 4);
        setup.enabled = c.enabled;
        setup.collections = {c.collection};
        Plug(setup);
        EXPECT_EQ(plat::sim::OpenHidDeviceCount(c.id), c.opened ? 1 : 0) << Narrow(c.id);
        EXPECT_EQ(Gamepads()[0].deviceId, c.opened ? c.id : u"") << Narrow(c.id);
        EXPECT_EQ(TakeChanges(), c.opened ? std::vector<std::u16string>{u"+" + c.id} : std::vector<std::u16string>{})
            << Narrow(c.id);
        // Unplugging a device that was not opened must raise no change, since its arrival raised
        // none.
        Unplug(c.id);
        EXPECT_EQ(TakeChanges(), c.opened ? std::vector<std::u16string>{u"-" + c.id} : std::vector<std::u16string>{})
            << Narrow(c.id);
    }
}

// Button page usages 1, 2, 3, 5 and consumer usage 0x224 are device buttons 1 to 5; a
// control matches only by page and usage together.
TEST_F(HidGamepadTest, ButtonsAreNumberedAcrossPages) {
    // Listed out of order on purpose: numbering goes by page and then usage, not by position.
    // Usage 5 is therefore device button 4, and consumer 0x224 is button 5. The control 1/2 gets
    // no number, which leaves a button count of 5.
    HidDeviceSetup setup = HidGamepad(u"pad", u"Pad", 0);
    setup.buttons = {Button(5), Button(1), {kConsumerPage, 0x224}, Button(2), Button(3), {1, 2}};
    Attach();
    Plug(setup);
    EXPECT_EQ(Gamepads()[0], (GamepadEntry{u"Pad", u"pad", 5, false}));
    struct Case {
        HidUsage control;
        Ids pressed;
    };
    // Expected ids follow the default order, for instance usage 5 is button 4 and gives Xb.
    // Consumer 2 shares its usage with a numbered button but not its page, so it must give
    // nothing.
    const Case cases[] = {
        {Button(1), {B}},
        {Button(2), {A}},
        {Button(3), {Yb}},
        {Button(5), {Xb}},
        {{kConsumerPage, 0x224}, {L}},
        {Button(4), {}},
        {{1, 2}, {}},
        {{kConsumerPage, 2}, {}},
        {{kConsumerPage, 0x23D}, {}},
        {Button(33), {}},
    };
    for (const Case& c : cases) {
        Report(u"pad", {c.control});
        EXPECT_EQ(Pressed(0), c.pressed) << c.control.page << "/" << c.control.usage;
        // The empty report releases the control, so no press can carry over into the next case.
        Report(u"pad", {});
        EXPECT_TRUE(Pressed(0).empty());
    }
}

// A device button pressed alone: the plain ids it gives and the turbo id it holds
// (-1: none).
struct Press {
    // Counted from 1 over the device's numbered buttons, as in the mappings.
    int number;
    Ids plain;
    int32_t turbo = -1;
};

struct OrderCase {
    const char* name;
    std::optional<std::vector<int32_t>> buttonOrder;  // nullopt: left as it is; empty: null
    // Is set in every case, so an empty list here means an empty turbo order and not an untouched
    // one.
    std::vector<int32_t> turboOrder;
    std::optional<std::vector<int32_t>> mapping;  // SetDeviceMapping before the device comes
    int buttons;
    int32_t port;  // 1: the device feeds port 1 (SwapPorts 1)
    std::vector<Press> presses;
};

// Runs the HID fixture once per OrderCase, with a new source each time, so orders and mappings
// cannot leak between cases.
class HidOrderTest : public HidGamepadTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(HidOrderTest, DeviceButtonsGiveTheirIds) {
    const OrderCase& c = GetParam();
    if (c.buttonOrder) {
        if (c.buttonOrder->empty())
            ASSERT_EQ(hid->SetButtonOrder(nullptr), S_OK);
        else
            ASSERT_EQ(hid->SetButtonOrder(rt::Make<rt::Vector<int32_t>>(*c.buttonOrder).Get()), S_OK);
    }
    // Turbo places follow directly on the plain ones. With the default order of eight ids, device
    // button 9 takes the first turbo id. With a button order of five entries, button 6 does.
    ASSERT_EQ(hid->SetTurboOrder(rt::Make<rt::Vector<int32_t>>(c.turboOrder).Get()), S_OK);
    // Entry i of a mapping names the device button that takes place i. {3, 1} gives button 3 the
    // first id, B, and button 1 the second, A, while button 2 is left without one.
    if (c.mapping) {
        ASSERT_EQ(hid->SetDeviceMapping(plat::HString(u"pad").Get(), rt::Make<rt::Vector<int32_t>>(*c.mapping).Get()),
                  S_OK);
    }
    // Set before attaching, so the port is settled when the device comes and no ReapplyMapping is
    // needed.
    ASSERT_EQ(hid->put_SwapPorts(c.port), S_OK);
    Attach();
    Plug(HidGamepad(u"pad", u"Pad", c.buttons));
    Frame();
    Frame();  // the turbo clock past its first period
    const int32_t other = 1 - c.port;
    for (const Press& p : c.presses) {
        Report(u"pad", {Button(static_cast<uint16_t>(p.number))});
        std::vector<int16_t> pulse;
        // Four frames are one whole turbo period, two on and two off, so a plain id must show in
        // all of them and a turbo id in half.
        for (int f = 0; f < 4; ++f) {
            Ids pressed = Pressed(c.port);
            if (p.turbo >= 0) {
                pulse.push_back(Query(c.port, p.turbo));
                // The turbo id comes and goes with the pulse, so it is taken out before the plain
                // ids are compared. Its own course is checked after the loop.
                std::erase(pressed, p.turbo);
            }
            EXPECT_EQ(pressed, p.plain) << c.name << ", button " << p.number << ", frame " << f;
            EXPECT_TRUE(Pressed(other).empty()) << c.name << ", button " << p.number;
            Frame();
        }
        if (p.turbo >= 0) {
            EXPECT_EQ(pulse, (std::vector<int16_t>{1, 1, 0, 0})) << c.name << ", button " << p.number;
        }
        // Releases the button, so the next press starts its pulse from the beginning.
        Report(u"pad", {});
    }
}

using Order = std::vector<int32_t>;
// A button on both a plain and a turbo place stays on without pulsing, as in "plain wins over
// turbo". Ids outside a port are ignored but still use up their place: in {25, -1, A, 20, INT_MIN}
// A stays with button 3. The turbo places then begin at 6, so 40 and -3 fall on buttons 6 and 7,
// and 19, a valid id, on button 8.
const OrderCase kOrderCases[] = {
    {"default orders",
     std::nullopt,
     {},
     std::nullopt,
     9,
     0,
     {{1, {B}}, {2, {A}}, {3, {Yb}}, {4, {Xb}}, {5, {L}}, {6, {R}}, {7, {SELECT}}, {8, {START}}, {9, {}}}},
    {"turbo order after the buttons",
     std::nullopt,
     {A, B},
     std::nullopt,
     12,
     0,
     {{8, {START}}, {9, {}, A}, {10, {}, B}, {11, {}}, {12, {}}}},
    {"mapping on port 1: button 9 holds turbo A",
     std::nullopt,
     {A},
     Order{1, 2, 3, 4, 5, 6, 7, 8, 9},
     9,
     1,
     {{9, {}, A}, {1, {B}}}},
    {"mapping for an id never seen replaces the default",
     std::nullopt,
     {},
     Order{3, 1},
     4,
     0,
     {{3, {B}}, {1, {A}}, {2, {}}}},
    {"empty mapping", std::nullopt, {}, Order{}, 4, 0, {{1, {}}, {2, {}}}},
    {"plain wins over turbo", std::nullopt, {B}, Order{1, 2, 3, 4, 5, 6, 7, 8, 1}, 9, 0, {{1, {B}}}},
    {"null button order", Order{}, {}, std::nullopt, 4, 0, {{1, {}}, {2, {}}}},
    {"ids outside a port are ignored",
     Order{25, -1, A, 20, INT_MIN},
     {40, -3, 19},
     std::nullopt,
     8,
     0,
     {{1, {}}, {2, {}}, {3, {A}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}, {8, {}, 19}}},
};

// GoogleTest accepts only letters, digits and underscores here, so "null button order" becomes
// null_button_order. Case names must still differ after that. The cast matters because isalnum is
// undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Orders, HidOrderTest, ::testing::ValuesIn(kOrderCases), [](const auto& param) {
    std::string name = param.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST_F(HidGamepadTest, ALaterMappingReplacesBothPlainAndTurbo) {
    // 9 is the id Xb. It is the only turbo id, so it belongs to the ninth place.
    SetOrder(&IVNInputHIDGamepadPublicNonVirtuals::SetTurboOrder, {9});
    Attach();
    Plug(HidGamepad(u"pad", u"Pad", 10));
    Frame();
    Frame();  // the turbo clock past its first period
    // Places button 10 ninth, just past the eight plain ids, and so makes it turbo X.
    Map(u"pad", {1, 2, 3, 4, 5, 6, 7, 8, 10});
    Report(u"pad", {Button(10)});
    EXPECT_EQ(Pressed(0), (Ids{Xb})) << "turbo X, on at once";
    // Now button 10 is in the first place and the ninth is gone. A turbo slot left over from the
    // earlier mapping would show as Xb beside B.
    Map(u"pad", {10});
    // Sent again with the button still held, so the report is decoded by the new mapping.
    Report(u"pad", {Button(10)});
    EXPECT_EQ(Pressed(0), (Ids{B})) << "button 10 is B now, and no longer turbo X";
    Frame();
    Frame();
    // B must still be on two frames later, as a plain button does not pulse.
    EXPECT_EQ(Pressed(0), (Ids{B}));
}

struct AxisSample {
    int64_t value;
    Ids x;  // X and Y both at value: the X direction, then the Y direction
};
struct AxisCase {
    const char* name;
    int32_t minimum, maximum;
    std::vector<AxisSample> samples;
};

// Each range gives both axes its own midpoint and dead zone of 3/8 of the span.
TEST_F(HidGamepadTest, AxisDeadZonesAndDirections) {
    // For 0..255 the midpoint is 127 and the dead zone 255 * 3 / 8 = 95, so 32 to 222 give nothing
    // while 31 and 223 press. For 0..7 they are 3 and 2, so 5 is quiet and 6 presses. The widest
    // range spans 4294967295, and three times that needs 64 bits; its midpoint of -0.5 rounds to
    // 0, and the first pressing value is 1610612736. Empty and reversed ranges press nothing at
    // any value.
    const AxisCase cases[] = {
        {"0..255",
         0,
         255,
         {{223, {DOWN, RIGHT}},
          {222, {}},
          {127, {}},
          {32, {}},
          {31, {UP, LEFT}},
          {1000, {DOWN, RIGHT}},
          {-1000, {UP, LEFT}}}},
        {"-127..127", -127, 127, {{96, {DOWN, RIGHT}}, {95, {}}, {0, {}}, {-95, {}}, {-96, {UP, LEFT}}}},
        {"0..7", 0, 7, {{6, {DOWN, RIGHT}}, {5, {}}, {3, {}}, {1, {}}, {0, {UP, LEFT}}}},
        {"the widest",
         INT_MIN,
         INT_MAX,
         {{LLONG_MAX, {DOWN, RIGHT}},
          {LLONG_MIN, {UP, LEFT}},
          {0, {}},
          {1610612736, {DOWN, RIGHT}},
          {1610612735, {}},
          {-1610612736, {UP, LEFT}}}},
        {"empty range", 5, 5, {{1000, {}}, {-1000, {}}, {5, {}}}},
        {"reversed range", 10, -10, {{1000, {}}, {-1000, {}}, {0, {}}}},
    };
    Attach();
    for (const AxisCase& c : cases) {
        Plug(HidGamepad(u"axes", u"Axes", 1,
                        {HidAxis(0x30, c.minimum, c.maximum), HidAxis(0x31, c.minimum, c.maximum)}));
        for (const AxisSample& s : c.samples) {
            // Both axes get the same value, so one sample checks both. A large Y means DOWN and a
            // small one UP.
            Report(u"axes", {}, {X(s.value), Y(s.value)});
            EXPECT_EQ(Pressed(0), s.x) << c.name << " at " << s.value;
        }
        // The next case plugs the same id with other ranges, which must be read anew and not
        // remembered by id.
        Unplug(u"axes");
    }
}

// Without an X axis, or with an X axis of another range, Y keeps its own dead zone.
TEST_F(HidGamepadTest, TheYAxisHasItsOwnDeadZone) {
    struct Case {
        const char* name;
        std::vector<HidNumeric> numerics;
        std::vector<std::pair<int64_t, Ids>> y;
    };
    // With the range 0..7 the values 200 and 60 would both lie far above the dead zone. They are
    // quiet only if Y uses its own 32 to 222 and not that of X.
    const Case cases[] = {
        {"Y alone", {HidAxis(0x31, 0, 255)}, {{223, {DOWN}}, {128, {}}, {200, {}}, {31, {UP}}}},
        {"X of 0..7", {HidAxis(0x30, 0, 7), HidAxis(0x31, 0, 255)}, {{200, {}}, {60, {}}, {223, {DOWN}}}},
    };
    Attach();
    for (const Case& c : cases) {
        Plug(HidGamepad(u"y", u"Y", 1, c.numerics));
        for (const auto& [value, expected] : c.y) {
            Report(u"y", {}, {Y(value)});
            EXPECT_EQ(Pressed(0), expected) << c.name << " at " << value;
        }
        Unplug(u"y");
    }
}

TEST_F(HidGamepadTest, HatPositionsAndValuesOutsideThem) {
    // Positions run clockwise from UP in eighths of a turn, with the odd ones pressing two
    // directions. Anything else means no direction. LLONG_MIN guards against narrowing: its low 32
    // bits are 0, which would read as UP.
    const std::pair<int64_t, Ids> cases[] = {
        {0, {UP}},       {1, {UP, RIGHT}}, {2, {RIGHT}}, {3, {DOWN, RIGHT}}, {4, {DOWN}}, {5, {DOWN, LEFT}},
        {6, {LEFT}},     {7, {UP, LEFT}},  {8, {}},      {-1, {}},           {1000, {}},  {LLONG_MIN, {}},
        {LLONG_MAX, {}},
    };
    Attach();
    Plug(HidGamepad(u"hat", u"Hat", 2, {HidHat()}));
    for (const auto& [value, expected] : cases) {
        Report(u"hat", {}, {Hat(value)});
        EXPECT_EQ(Pressed(0), expected) << "hat " << value;
    }
    Report(u"hat", {Button(1)}, {Hat(2)});
    EXPECT_EQ(Pressed(0), (Ids{B, RIGHT})) << "buttons and hat add up";
}

TEST_F(HidGamepadTest, SwapPortsTakesEffectAtTheNextReapply) {
    Attach();
    Plug(HidGamepad(u"first", u"First", 2));
    Plug(HidGamepad(u"second", u"Second", 2));
    // Each device presses a different button, so the ids tell them apart: B comes from the first
    // device and A from the second.
    auto ports = [&] {
        Report(u"first", {Button(1)});
        Report(u"second", {Button(2)});
        return std::pair{Pressed(0), Pressed(1)};
    };
    EXPECT_EQ(ports(), (std::pair{Ids{B}, Ids{A}}));
    ASSERT_EQ(hid->put_SwapPorts(1), S_OK);
    // Even new reports go to the old ports until the mapping is reapplied, so the setter alone
    // does not move a device.
    EXPECT_EQ(ports(), (std::pair{Ids{B}, Ids{A}})) << "not before ReapplyMapping";
    ASSERT_EQ(source->ReapplyMapping(), S_OK);
    EXPECT_EQ(ports(), (std::pair{Ids{A}, Ids{B}}));
    auto gamepads = Gamepads();
    EXPECT_EQ(gamepads[0].deviceId, u"second");
    EXPECT_EQ(gamepads[1].deviceId, u"first");
    // The value 2 gives the same ports as 0, so only 1 among the values used here swaps them.
    Swap(2);
    EXPECT_EQ(ports(), (std::pair{Ids{B}, Ids{A}}));
}

TEST_F(HidGamepadTest, GamepadsIsANewListOfPortRecords) {
    // An empty port still has a record. Its name is null, which the last field notes separately
    // from the empty text.
    const GamepadEntry none{u"", u"", 0, true};
    EXPECT_EQ(Gamepads(), (std::vector<GamepadEntry>{none, none}));
    // Swapped from the start, the only device goes to port 1 and port 0 stays empty, so the list
    // is not packed to the front.
    ASSERT_EQ(hid->put_SwapPorts(1), S_OK);
    Attach();
    Plug(HidGamepad(u"pad", u"Pad", 6));
    EXPECT_EQ(Gamepads(), (std::vector<GamepadEntry>{none, {u"Pad", u"pad", 6, false}}));

    ComPtr<plat::IVector<IVNInputHIDGamepadInfoPublicNonVirtuals*>> one, two;
    ASSERT_EQ(hid->get_Gamepads(one.Put()), S_OK);
    ASSERT_EQ(hid->get_Gamepads(two.Put()), S_OK);
    EXPECT_NE(one, two);
    ComPtr<IVNInputHIDGamepadInfoPublicNonVirtuals> entry;
    ASSERT_EQ(one->GetAt(1, entry.Put()), S_OK);
    // Both the record and the list are altered here, and neither change may reach the source.
    ASSERT_EQ(entry->put_DeviceId(plat::HString(u"changed").Get()), S_OK);
    ASSERT_EQ(one->Clear(), S_OK);
    EXPECT_EQ(Gamepads()[1].deviceId, u"pad") << "the source keeps its own";
}

// Once per hold: a usage listed twice in one report presses once; in one report every
// press comes before every release, releases in usage order.
TEST_F(HidGamepadTest, ButtonEventsOncePerHold) {
    Attach();
    Plug(HidGamepad(u"pad", u"Pad", 4));
    // Button 1 stays held while events are switched on, so that the first step below meets a
    // button that is already down.
    Report(u"pad", {Button(1)});
    EXPECT_TRUE(TakeEvents().empty()) << "events are off on a new source";
    RaiseEvents(true);
    using E = ButtonEvent;
    struct Step {
        std::vector<HidUsage> active;
        std::vector<ButtonEvent> events;
    };
    // The first step presses button 1 although it was held before, because holds are counted from
    // the first report after events come on. In the fifth, usage 9 is beyond the four buttons and
    // 1/4 is on another page, so both are ignored. Buttons 2 and 3 are released there by their
    // absence.
    const Step steps[] = {
        {{Button(1)}, {E{true, u"pad", 1}}},  // on since this report
        {{Button(3)}, {E{true, u"pad", 3}, E{false, u"pad", 1}}},
        {{Button(3)}, {}},
        {{Button(2), Button(3), Button(2)}, {E{true, u"pad", 2}}},
        {{Button(4), Button(9), {1, 4}}, {E{true, u"pad", 4}, E{false, u"pad", 2}, E{false, u"pad", 3}}},
        {{}, {E{false, u"pad", 4}}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        Report(u"pad", steps[i].active);
        EXPECT_EQ(TakeEvents(), steps[i].events) << "step " << i;
    }
    // Switched off again, the source must raise neither the press nor the release.
    RaiseEvents(false);
    Report(u"pad", {Button(2)});
    Report(u"pad", {});
    EXPECT_TRUE(TakeEvents().empty());
}

// A removed or detached device lets go of what it held: its buttons are released (as
// events too) and its port's buttons and turbo slots read 0 from then on.
TEST_F(HidGamepadTest, RemovalAndDetachingReleaseThePort) {
    struct Case {
        const char* name;
        bool detach;
    };
    for (const Case& c : {Case{"removal", false}, Case{"detaching", true}}) {
        // With nine buttons and one turbo id, device button 9 holds turbo X.
        SetOrder(&IVNInputHIDGamepadPublicNonVirtuals::SetTurboOrder, {Xb});
        RaiseEvents(true);
        Attach();
        // Takes port 0, so the device that leaves is on port 1, and in the removal case the other
        // one must stay open.
        Plug(HidGamepad(u"keep", u"Keep", 9));
        Plug(HidGamepad(u"pad", u"Pad", 9));
        Report(u"pad", {Button(1), Button(9), Button(2)});
        Frame();
        Frame();
        EXPECT_EQ(Pressed(1), (Ids{B, A, Xb})) << c.name;
        // Empties both logs, so what is read below comes from the leaving alone.
        TakeEvents();
        TakeChanges();
        if (c.detach)
            Detach();
        else
            Unplug(u"pad");
        using E = ButtonEvent;
        // The releases come in number order and not in the reported order 1, 9, 2. The turbo
        // button is among them, as events go by device button and not by id.
        EXPECT_EQ(TakeEvents(), (std::vector<E>{{false, u"pad", 1}, {false, u"pad", 2}, {false, u"pad", 9}})) << c.name;
        // Four frames span a full turbo period, so a slot that still pulsed would show in at least
        // one of them.
        for (int f = 0; f < 4; ++f) {
            Frame();
            EXPECT_TRUE(Pressed(1).empty()) << c.name << ", frame " << f;
        }
        EXPECT_EQ(plat::sim::OpenHidDeviceCount(u"pad"), 0) << c.name;
        if (!c.detach) {
            EXPECT_EQ(TakeChanges(), std::vector<std::u16string>{u"-pad"});
            EXPECT_EQ(plat::sim::OpenHidDeviceCount(u"keep"), 1) << "the other device stays";
            Plug(HidGamepad(u"pad", u"Pad", 9));
            EXPECT_EQ(Gamepads()[1].deviceId, u"pad") << "the freed slot takes it again";
        } else {
            EXPECT_EQ(plat::sim::OpenHidDeviceCount(u"keep"), 0);
            EXPECT_EQ(plat::sim::HidReportHandlerCount(u"keep"), 0);
            EXPECT_TRUE(plat::sim::StartedHidWatchers().empty());
        }
        // The removal round ends attached with devices plugged. The next one uses the same ids, so
        // everything has to be gone first, including the events this raises.
        plat::sim::UnplugAllHidDevices();
        plat::sim::SettleHid();
        TakeEvents();
    }
}

// Runs body on a thread of its own. A body still running after a few seconds has
// deadlocked: that is reported and the process ends, as no later test could finish.
void FinishesSoon(const std::string& what, std::function<void()> body) {
    // The packaged task brings an exception from the body back to the caller through the future.
    std::packaged_task<void()> task(std::move(body));
    std::future<void> done = task.get_future();
    // Detached because a deadlocked thread could not be joined. The future of a packaged task does
    // not block when destroyed, unlike one from std::async.
    std::thread(std::move(task)).detach();
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << what << ": still running after 5 s, a handler's call back into the source deadlocked";
        // _Exit skips the flushing of streams, so the failure message would be lost without this.
        std::fflush(stdout);
        std::_Exit(1);
    }
    // Rethrows here whatever the body threw, so the test fails in the ordinary way.
    done.get();
}

// Raised after the locks are released and the change is complete: a handler sees the
// new list.
TEST_F(HidGamepadTest, AGamepadsChangedHandlerMayReadGamepads) {
    std::mutex mutex;
    std::vector<std::u16string> seen;  // port 0's device id at each raise
    // Calls back into the source during the raise. If a lock were still held, this would deadlock,
    // and if the list were changed later, the recorded id would be out of date.
    auto read = rt::MakeDelegate<GamepadsChangedHandler>([&](IVNInputSourcePublicNonVirtuals* sender, IInspectable*) {
        auto self = ComPtr<IVNInputSourcePublicNonVirtuals>(sender).As<IVNInputHIDGamepadPublicNonVirtuals>();
        ComPtr<plat::IVector<IVNInputHIDGamepadInfoPublicNonVirtuals*>> list;
        plat::ThrowIfFailed(self->get_Gamepads(list.Put()));
        ComPtr<IVNInputHIDGamepadInfoPublicNonVirtuals> port0;
        plat::ThrowIfFailed(list->GetAt(0, port0.Put()));
        plat::HString id;
        plat::ThrowIfFailed(port0->get_DeviceId(id.Put()));
        // Guards seen, since the raises may come on another thread than the test's. It is taken
        // only after the call into the source.
        std::lock_guard lock(mutex);
        seen.push_back(Text(id.Get()));
    });
    EventRegistrationToken token{};
    ASSERT_EQ(hid->add_GamepadsChanged(read.Get(), &token), S_OK);
    Attach();
    // Run through FinishesSoon, so a deadlock in the handler ends in a message and not in a test
    // run that hangs.
    FinishesSoon("plugging", [&] { Plug(HidGamepad(u"pad", u"Pad", 2)); });
    FinishesSoon("unplugging", [&] { Unplug(u"pad"); });
    EXPECT_EQ(TakeChanges(), (std::vector<std::u16string>{u"+pad", u"-pad"}));
    std::lock_guard lock(mutex);
    // After the unplug port 0 has an empty id, so the slot was cleared before the event and not
    // after it.
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"pad", u""}));
}

// A button handler may call any member of the source, on the report's thread.
TEST_F(HidGamepadTest, AButtonHandlerMayCallBackIntoTheSource) {
    struct Case {
        const char* name;
        std::function<HRESULT(IVNInputHIDGamepadPublicNonVirtuals*, IVNInputSource*)> call;
    };
    // The calls range from plain reads to detaching and closing, which take apart the very device
    // whose report is being handled.
    const Case cases[] = {
        {"ReapplyMapping", [](auto*, IVNInputSource* s) { return s->ReapplyMapping(); }},
        {"SetButtonOrder",
         [](IVNInputHIDGamepadPublicNonVirtuals* h, auto*) { return h->SetButtonOrder(VectorOf<int32_t>({A}).Get()); }},
        {"SetDeviceMapping",
         [](IVNInputHIDGamepadPublicNonVirtuals* h, auto*) {
             return h->SetDeviceMapping(plat::HString(u"pad").Get(), VectorOf<int32_t>({2}).Get());
         }},
        {"get_Gamepads",
         [](IVNInputHIDGamepadPublicNonVirtuals* h, auto*) {
             ComPtr<plat::IVector<IVNInputHIDGamepadInfoPublicNonVirtuals*>> list;
             return h->get_Gamepads(list.Put());
         }},
        {"UpdateFrame", [](auto*, IVNInputSource* s) { return s->UpdateFrame(); }},
        {"AttachWindow(nullptr)",
         [](auto*, IVNInputSource* s) {
             bool attached = true;
             return s->AttachWindow(nullptr, &attached);
         }},
        {"Close", [](auto*, IVNInputSource* s) { return ComPtr<IVNInputSource>(s).As<plat::IClosable>()->Close(); }},
    };
    for (const Case& c : cases) {
        // S_FALSE is not an expected answer, so S_OK below proves that the handler ran and its
        // call came back.
        std::atomic<HRESULT> answered{S_FALSE};  // not called
        auto call = rt::MakeDelegate<GamepadButtonHandler>([&](IVNInputSourcePublicNonVirtuals* sender,
                                                               IVNGamepadEventArgsPublicNonVirtuals*) {
            auto self = ComPtr<IVNInputSourcePublicNonVirtuals>(sender);
            answered = c.call(self.As<IVNInputHIDGamepadPublicNonVirtuals>().Get(), self.As<IVNInputSource>().Get());
        });
        EventRegistrationToken token{};
        ASSERT_EQ(hid->add_ButtonPressed(call.Get(), &token), S_OK) << c.name;
        RaiseEvents(true);
        Attach();
        Plug(HidGamepad(u"pad", u"Pad", 4));
        // Clears earlier events, so the first one read below belongs to this report.
        TakeEvents();
        FinishesSoon(c.name, [&] {
            // Sending and settling both happen on the watched thread, so a handler that blocks
            // shows up as the time running out.
            ASSERT_EQ(plat::sim::SendHidReport(u"pad", {{Button(1)}, {}}), S_OK);
            plat::sim::SettleHid();
        });
        EXPECT_EQ(answered.load(), S_OK) << c.name;
        const std::vector<ButtonEvent> events = TakeEvents();  // detaching adds a release
        ASSERT_FALSE(events.empty()) << c.name;
        // Only the first event is fixed: the press comes before anything the handler's own call
        // sets off.
        EXPECT_EQ(events.front(), (ButtonEvent{true, u"pad", 1})) << c.name;
        // A new source for the next case; this one may be detached or closed.
        TearDown();
        MakeSource();
    }
}

// The report is applied in full before any handler runs; a failing handler stops
// neither the state (the turbo release, the hat) nor the raises after it.
TEST_F(HidGamepadTest, AFailingButtonHandlerLeavesTheReportApplied) {
    SetOrder(&IVNInputHIDGamepadPublicNonVirtuals::SetTurboOrder, {Xb});
    Attach();
    Plug(HidGamepad(u"pad", u"Pad", 9, {HidHat()}));
    Report(u"pad", {Button(9)});
    int pulses = 0;
    // Adds up the on frames over one turbo period, so the check does not depend on where the pulse
    // starts.
    for (int f = 0; f < 4; ++f, Frame()) pulses += Query(0, Xb);
    EXPECT_GT(pulses, 0) << "turbo held";
    RaiseEvents(true);
    auto fail = rt::MakeDelegate<GamepadButtonHandler>(
        [](IVNInputSourcePublicNonVirtuals*, IVNGamepadEventArgsPublicNonVirtuals*) { plat::Throw(E_FAIL); });
    EventRegistrationToken token{};
    ASSERT_EQ(hid->add_ButtonPressed(fail.Get(), &token), S_OK);
    // Button 9 is missing from this report, so its turbo ends, and the hat presses RIGHT. Both
    // must take effect although the handler for button 1 throws.
    Report(u"pad", {Button(1)}, {Hat(2)});
    // There is no release for button 9, because its press was not announced while events were off.
    EXPECT_EQ(TakeEvents(), (std::vector<ButtonEvent>{{true, u"pad", 1}})) << "turbo held before events were on";
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(Pressed(0), (Ids{B, RIGHT})) << "frame " << f;
        Frame();
    }
    // The handler now throws for button 2, and the press of 9 and the release of 1 must still
    // follow.
    Report(u"pad", {Button(2), Button(9)});
    EXPECT_EQ(TakeEvents(), (std::vector<ButtonEvent>{{true, u"pad", 2}, {true, u"pad", 9}, {false, u"pad", 1}}));
}

TEST_F(HidGamepadTest, ARemovalOfNoSlotsDeviceChangesNothing) {
    Attach();
    // The IG_ in the id makes the source pass it over, so it holds no slot.
    HidDeviceSetup ignored = HidGamepad(u"IG_ignored", u"Ignored", 2);
    Plug(HidGamepad(u"pad", u"Pad", 2));
    Plug(ignored);
    TakeChanges();
    // The removal is announced to the source all the same. It must match by id and not clear port
    // 0.
    Unplug(u"IG_ignored");
    EXPECT_TRUE(TakeChanges().empty());
    EXPECT_EQ(Gamepads()[0].deviceId, u"pad");
}

TEST_F(HidGamepadTest, MappingsOutliveDetachingAndReattaching) {
    Attach();
    Plug(HidGamepad(u"pad", u"Pad", 4));
    // Button 4 takes the first place and so gives B. Under the default order it would give Xb,
    // which tells the two apart below.
    Map(u"pad", {4});
    Detach();
    // The device stayed plugged, so attaching announces and opens it again. The mapping is found
    // by its id.
    Attach();
    Report(u"pad", {Button(4)});
    EXPECT_EQ(Pressed(0), (Ids{B}));
}

// The turbo buttons held on one port keep pulsing while the other port's device
// reports; a port's own set changing restarts every held pulse.
TEST_F(HidGamepadTest, TurboOfOnePortSurvivesTheOtherPortsReports) {
    SetOrder(&IVNInputHIDGamepadPublicNonVirtuals::SetTurboOrder, {Xb});
    Attach();
    Plug(HidGamepad(u"left", u"Left", 9));
    Plug(HidGamepad(u"right", u"Right", 9));
    // Moves the turbo clock past its first period before anything is held, as in the order tests.
    Frame();
    Frame();
    Report(u"right", {Button(9)});
    Report(u"left", {Button(9)});  // both restart together: on at this frame
    std::vector<int16_t> left, right;
    for (int f = 0; f < 8; ++f) {
        left.push_back(Query(0, Xb));
        right.push_back(Query(1, Xb));
        // There is no separate Frame call, as each Report moves the clock on by one. Button 1 is a
        // plain button, so the set of turbo ids held on the left port stays the same and its pulse
        // must not restart. If it did, the left list would read 1 throughout.
        Report(u"left", {Button(9), Button(1)});
    }
    const std::vector<int16_t> pulse = {1, 1, 0, 0, 1, 1, 0, 0};
    EXPECT_EQ(left, pulse);
    EXPECT_EQ(right, pulse);
}

TEST_F(HidGamepadTest, InputModeOneKeepsTheDevicesOutOfThePorts) {
    Attach();
    Plug(HidGamepad(u"pad", u"Pad", 2));
    // The report below arrives while this mode is on, so it must not reach port 0.
    ASSERT_EQ(source->put_InputMode(1), S_OK);
    Report(u"pad", {Button(1)});
    EXPECT_TRUE(Pressed(0).empty());
    ASSERT_EQ(source->put_InputMode(0), S_OK);
    // One frame without a new report is enough, so the button held in the meantime was remembered
    // and not thrown away.
    Frame();
    EXPECT_EQ(Pressed(0), (Ids{B}));
}

TEST_F(HidGamepadTest, AThirdDeviceIsDroppedAndClosed) {
    Attach();
    Plug(HidGamepad(u"one", u"One", 2));
    Plug(HidGamepad(u"two", u"Two", 2));
    TakeChanges();
    Plug(HidGamepad(u"three", u"Three", 2));
    // A device that gets no port raises no change, so listeners hear only of those that fill one.
    EXPECT_TRUE(TakeChanges().empty());
    EXPECT_EQ(plat::sim::OpenHidDeviceCount(u"three"), 0);
    auto gamepads = Gamepads();
    EXPECT_EQ(gamepads[0].deviceId, u"one");
    EXPECT_EQ(gamepads[1].deviceId, u"two");
}

// The id is recorded before the open starts: a device announced by both watchers while
// its open is under way is opened once and fills one slot.
TEST_F(HidGamepadTest, ASecondAnnouncementDuringAnOpenStartsNoSecondOpen) {
    Attach();
    plat::sim::ClearFaults();
    HidDeviceSetup both = HidGamepad(u"both", u"Both", 2);
    // Listed in both collections, the device is announced by both watchers.
    both.collections = {{1, 5}, {1, 4}};
    plat::sim::HoldHidOpens(true);
    Plug(both);
    // Checked while the open is still held, when neither the device nor a filled slot exists yet
    // that could have stopped a second call.
    EXPECT_EQ(plat::sim::CallCount("HidDevice.FromIdAsync"), 1);
    plat::sim::HoldHidOpens(false);
    plat::sim::SettleHid();
    EXPECT_EQ(plat::sim::OpenHidDeviceCount(u"both"), 1);
    const GamepadEntry none{u"", u"", 0, true};
    // Port 1 must be empty, as the same device in both slots would feed two ports.
    EXPECT_EQ(Gamepads(), (std::vector<GamepadEntry>{{u"Both", u"both", 2, false}, none}));
}

// Opens that answer null or fail are forgotten, so a later announcement tries again;
// one whose device went away meanwhile leaves nothing behind.
TEST_F(HidGamepadTest, FailedOpensAreTriedAgainLater) {
    struct Case {
        const char* name;
        plat::sim::HidOpen open;
        bool unplugDuringOpen;
    };
    const Case cases[] = {
        {"null", plat::sim::HidOpen::Null, false},
        {"failure", plat::sim::HidOpen::Fail, false},
        {"unplugged during the open", plat::sim::HidOpen::Device, true},
    };
    for (const Case& c : cases) {
        Attach();
        HidDeviceSetup setup = HidGamepad(u"pad", u"Pad", 2);
        setup.open = c.open;
        // Keeps the open pending in each case, so that the unplugging one can act before it ends.
        plat::sim::HoldHidOpens(true);
        Plug(setup);
        if (c.unplugDuringOpen) Unplug(u"pad");
        plat::sim::HoldHidOpens(false);
        plat::sim::SettleHid();
        EXPECT_EQ(plat::sim::OpenHidDeviceCount(u"pad"), 0) << c.name;
        // A null name marks an empty slot, so the failed open must not have filled one.
        EXPECT_TRUE(Gamepads()[0].nameIsNull) << c.name;
        if (c.unplugDuringOpen)
            Plug(HidGamepad(u"pad", u"Pad", 2));
        else {
            // The device is still plugged and only its open is changed. It takes a new attachment
            // to have it announced again, whereas the unplugged one is announced by being plugged
            // in.
            ASSERT_EQ(plat::sim::SetHidOpen(u"pad", plat::sim::HidOpen::Device), S_OK);
            Detach();
            Attach();  // a new announcement
        }
        EXPECT_EQ(plat::sim::OpenHidDeviceCount(u"pad"), 1) << c.name;
        EXPECT_EQ(Gamepads()[0].deviceId, u"pad") << c.name;
        Detach();
        plat::sim::UnplugAllHidDevices();
    }
}

// Reports whose handler is under way when their device is removed, the source detached
// or closed change nothing: the device is no slot's by the time they are decoded.
TEST_F(HidGamepadTest, ReportsThatArriveAfterTheirDeviceLeftDoNothing) {
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"removed", [] { plat::sim::UnplugHidDevice(u"late"); }},
        {"detached",
         [this] {
             bool attached = false;
             source->AttachWindow(nullptr, &attached);
         }},
        {"closed", [this] { hid.As<plat::IClosable>()->Close(); }},
    };
    for (const Case& c : cases) {
        // Replaces the source of the fixture or of the case before, which may be detached or
        // closed by now.
        ASSERT_EQ(hid.As<plat::IClosable>()->Close(), S_OK);
        MakeSource();
        RaiseEvents(true);
        Attach();
        Plug(HidGamepad(u"late", u"Late", 2));
        std::atomic<bool> once{false};
        // The gate runs when a report is about to be handled, which is where the device is made to
        // leave. The flag lets only the first report do so.
        plat::sim::SetHidReportGate([&](std::u16string_view) {
            if (once.exchange(true)) return;
            c.leave();
            // Waits until the departure has been dealt with, so that the report goes on only when
            // the slot is already free.
            plat::sim::SettleHid();
        });
        ASSERT_EQ(plat::sim::SendHidReport(u"late", {{Button(1)}, {}}), S_OK);
        plat::sim::SettleHid();
        // The gate refers to locals of this round and must be taken out before they go.
        plat::sim::SetHidReportGate(nullptr);
        // Shows that the gate was reached. Without that, an empty event list would prove nothing.
        EXPECT_TRUE(once) << c.name;
        EXPECT_TRUE(TakeEvents().empty()) << c.name;
        // A new device takes the freed port, so a late press applied by port number would show up
        // as its B. Building a std::string makes this a comparison of text and not of pointers.
        if (c.name == std::string("removed")) {
            Plug(HidGamepad(u"next", u"Next", 2));
            Frame();
            EXPECT_TRUE(Pressed(0).empty()) << c.name;
        }
        plat::sim::UnplugAllHidDevices();
        plat::sim::SettleHid();
    }
}

TEST_F(HidGamepadTest, CloseOnAnAttachedSourceDetachesFirst) {
    Attach();
    Plug(HidGamepad(u"one", u"One", 2));
    Plug(HidGamepad(u"two", u"Two", 2));
    ASSERT_EQ(hid.As<plat::IClosable>()->Close(), S_OK);
    EXPECT_TRUE(plat::sim::StartedHidWatchers().empty());
    for (const char16_t* id : {u"one", u"two"}) {
        EXPECT_EQ(plat::sim::OpenHidDeviceCount(id), 0);
        EXPECT_EQ(plat::sim::HidReportHandlerCount(id), 0);
        // The devices are still plugged, so sending works, but the closed source has left no
        // handler behind.
        EXPECT_EQ(plat::sim::SendHidReport(id, {{Button(1)}, {}}), S_OK);
    }
    plat::sim::SettleHid();
    // Plugged after the close, this must not be opened, which shows that no watcher of the source
    // is still acting.
    Plug(HidGamepad(u"three", u"Three", 2));
    EXPECT_EQ(plat::sim::OpenHidDeviceCount(u"three"), 0);
}

TEST_F(HidGamepadTest, CloseGoesOnPastAWatcherThatFailsToStop) {
    Attach();
    Plug(HidGamepad(u"one", u"One", 2));
    // The delegate holds a second reference to this counter, so use_count tells whether the
    // delegate still exists.
    auto held = std::make_shared<int>(0);
    auto pressed = rt::MakeDelegate<GamepadButtonHandler>(
        [held](IVNInputSourcePublicNonVirtuals*, IVNGamepadEventArgsPublicNonVirtuals*) {});
    EventRegistrationToken token{};
    ASSERT_EQ(hid->add_ButtonPressed(pressed.Get(), &token), S_OK);
    // Gives up the test's own reference, which leaves the source's as the one that keeps the
    // delegate alive.
    pressed = nullptr;
    plat::sim::SetFault("DeviceWatcher.Stop", E_FAIL, 2);
    EXPECT_EQ(hid.As<plat::IClosable>()->Close(), E_FAIL) << "the failure is answered";
    EXPECT_EQ(held.use_count(), 1) << "the handlers are dropped all the same";
    // Closing the device must not depend on the watcher having stopped.
    EXPECT_EQ(plat::sim::OpenHidDeviceCount(u"one"), 0);
    int16_t state = -1;
    // The source counts as closed even though Close answered with a failure, so it cannot be used
    // half shut down.
    EXPECT_EQ(source->GetInputState(0, 1, 0, 0, &state), RO_E_CLOSED);
}

TEST_F(HidGamepadTest, EveryMemberOfAClosedSourceAnswersClosed) {
    ASSERT_EQ(hid.As<plat::IClosable>()->Close(), S_OK);
    // Real arguments for the calls below, so the closed answer cannot come from a null vector or
    // handler.
    auto ids = VectorOf<int32_t>({1});
    EventRegistrationToken token{};
    auto pressed = rt::MakeDelegate<GamepadButtonHandler>(
        [](IVNInputSourcePublicNonVirtuals*, IVNGamepadEventArgsPublicNonVirtuals*) {});
    auto changed = rt::MakeDelegate<GamepadsChangedHandler>([](IVNInputSourcePublicNonVirtuals*, IInspectable*) {});
    ComPtr<plat::IVector<IVNInputHIDGamepadInfoPublicNonVirtuals*>> list;
    bool flag = false;
    int32_t value = 0;
    int16_t state = 0;
    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        {"Gamepads", [&] { return hid->get_Gamepads(list.Put()); }},
        {"get_RaiseButtonEvents", [&] { return hid->get_RaiseButtonEvents(&flag); }},
        {"put_RaiseButtonEvents", [&] { return hid->put_RaiseButtonEvents(true); }},
        {"get_SwapPorts", [&] { return hid->get_SwapPorts(&value); }},
        {"put_SwapPorts", [&] { return hid->put_SwapPorts(1); }},
        {"add_GamepadsChanged", [&] { return hid->add_GamepadsChanged(changed.Get(), &token); }},
        {"remove_GamepadsChanged", [&] { return hid->remove_GamepadsChanged(token); }},
        {"add_ButtonPressed", [&] { return hid->add_ButtonPressed(pressed.Get(), &token); }},
        {"remove_ButtonPressed", [&] { return hid->remove_ButtonPressed(token); }},
        {"add_ButtonReleased", [&] { return hid->add_ButtonReleased(pressed.Get(), &token); }},
        {"remove_ButtonReleased", [&] { return hid->remove_ButtonReleased(token); }},
        {"SetButtonOrder", [&] { return hid->SetButtonOrder(ids.Get()); }},
        {"SetTurboOrder", [&] { return hid->SetTurboOrder(ids.Get()); }},
        {"SetDeviceMapping", [&] { return hid->SetDeviceMapping(plat::HString(u"pad").Get(), ids.Get()); }},
        {"AttachWindow", [&] { return source->AttachWindow(plat::sim::AppWindow().Get(), &flag); }},
        {"ReapplyMapping", [&] { return source->ReapplyMapping(); }},
        {"UpdateFrame", [&] { return source->UpdateFrame(); }},
        {"GetInputState", [&] { return source->GetInputState(0, 1, 0, 0, &state); }},
    };
    for (const auto& [name, call] : calls) EXPECT_EQ(call(), RO_E_CLOSED) << name;
    // Closing again is no error, unlike the other members called above.
    EXPECT_EQ(hid.As<plat::IClosable>()->Close(), S_OK);
}

// Hundreds of active usages, repeats and strangers among them, in one report.
TEST_F(HidGamepadTest, AReportWithHundredsOfActiveUsages) {
    RaiseEvents(true);
    Attach();
    // The 32 buttons have usages 1 to 32 on page 9, so 0 and 33 to 99 are strangers even on the
    // right page.
    Plug(HidGamepad(u"pad", u"Pad", 32));
    std::vector<HidUsage> active;
    // Odd rounds use page 9 and even ones pages 1, 3 and 5. That makes 500 entries, with each
    // button of the device listed twice and the rest to be ignored.
    for (int round = 0; round < 5; ++round)
        for (uint16_t u = 0; u < 100; ++u) active.push_back({static_cast<uint16_t>(round % 2 ? 9 : 1 + round), u});
    Report(u"pad", active);
    // Only the first eight device buttons have an id in the default order, and no turbo ids are
    // set.
    EXPECT_EQ(Pressed(0), (Ids{B, Yb, SELECT, START, A, Xb, L, R}));
    auto events = TakeEvents();
    // Events go by device button, so the 24 buttons without an id raise theirs as well.
    EXPECT_EQ(events.size(), 32u) << "each numbered button once";
}

// Two devices report from two threads at once while the host runs frames, reads the
// list and reapplies, and one of the two is unplugged and plugged again, a third device
// taking its slot in between; the reports after the storm decide the ports. Run it
// under ThreadSanitizer and AddressSanitizer.
TEST_F(HidGamepadTest, TwoDevicesReportingAtOnce) {
    // Device buttons 9 and 10 hold turbo ids, so the storm also keeps changing the turbo sets
    // while frames run.
    SetOrder(&IVNInputHIDGamepadPublicNonVirtuals::SetTurboOrder, {Xb, Yb});
    RaiseEvents(true);
    Attach();
    const std::vector<HidNumeric> controls = {HidAxis(0x30, -127, 127), HidAxis(0x31, 0, 255), HidHat()};
    Plug(HidGamepad(u"left", u"Left", 12, controls));
    Plug(HidGamepad(u"right", u"Right", 12, controls));
    std::atomic<bool> done{false};
    // The low four bits of i + seed pick the buttons, each bit standing for three of them: 5
    // presses buttons 1, 3, 5, 7, 9 and 11. The different seeds keep the two devices out of step.
    auto storm = [](std::u16string id, int seed) {
        for (int i = 0; i < 400; ++i) {
            HidReport r;
            for (int b = 0; b < 12; ++b)
                if ((i + seed) >> (b % 4) & 1) r.active.push_back(Button(static_cast<uint16_t>(b + 1)));
            // All three go past their ranges: X runs from -150 to 149, Y from -50 to 349 and the
            // hat from -1 to 9.
            r.values = {X((i * 37) % 300 - 150), Y((i * 53) % 400 - 50), Hat(i % 11 - 1)};
            plat::sim::SendHidReport(id, r);  // fails while the device is unplugged
        }
    };
    std::thread left(storm, u"left", 0), right(storm, u"right", 1);
    // Plays the host until done is set, with reapplying mixed in now and then so that port changes
    // meet running reports.
    std::thread host([&] {
        for (int i = 0; !done; ++i) {
            source->UpdateFrame();
            int16_t state = 0;
            source->GetInputState(1, 1, 0, A, &state);
            ComPtr<plat::IVector<IVNInputHIDGamepadInfoPublicNonVirtuals*>> list;
            hid->get_Gamepads(list.Put());
            if (i % 50 == 0) source->ReapplyMapping();
        }
    });
    std::thread changer([&] {
        for (int i = 0; i < 20; ++i) {
            plat::sim::UnplugHidDevice(u"right");
            plat::sim::PlugHidDevice(HidGamepad(u"third", u"Third", 2));
            // Swaps the two buttons of the third device, so mappings are written while reports of
            // the others are being decoded.
            hid->SetDeviceMapping(plat::HString(u"third").Get(), VectorOf<int32_t>({2, 1}).Get());
            plat::sim::SendHidReport(u"third", {{Button(1)}, {}});
            plat::sim::UnplugHidDevice(u"third");
            // Each round ends with the right device plugged, which is why port 1 can be expected
            // to hold it at the end.
            plat::sim::PlugHidDevice(HidGamepad(u"right", u"Right", 12, controls));
        }
    });
    // The senders and the changer end by themselves, but the host loops until done is set.
    // Settling first lets the last open finish before the ports are looked at.
    left.join();
    right.join();
    changer.join();
    plat::sim::SettleHid();
    done = true;
    host.join();
    EXPECT_EQ(Gamepads()[1].deviceId, u"right");
    // Left-out axes keep their last value, so the storm's leftovers are overwritten: 0 and 127 are
    // the midpoints of the two ranges, and 8 is no hat position.
    Report(u"left", {Button(1)}, {X(0), Y(127), Hat(8)});
    Report(u"right", {Button(2)}, {X(0), Y(127), Hat(8)});
    EXPECT_EQ(Pressed(0), (Ids{B}));
    EXPECT_EQ(Pressed(1), (Ids{A}));
}

TEST(VNInputHIDGamepadRecords, PlainDataWithFactories) {
    auto info = Activate<IVNInputHIDGamepadInfoPublicNonVirtuals>(u"Velnar.Inputs.VNInputHIDGamepadInfo");
    auto args = Activate<IVNGamepadEventArgsPublicNonVirtuals>(u"Velnar.Inputs.VNGamepadEventArgs");
    ASSERT_TRUE(info);
    ASSERT_TRUE(args);
    EXPECT_FALSE(info.TryAs<plat::IClosable>());
    EXPECT_FALSE(args.TryAs<plat::IClosable>());
    plat::HString name, id, eventId;
    int32_t count = -1, number = -1;
    ASSERT_EQ(info->get_DeviceName(name.Put()), S_OK);
    ASSERT_EQ(info->get_DeviceId(id.Put()), S_OK);
    ASSERT_EQ(info->get_ButtonCount(&count), S_OK);
    ASSERT_EQ(args->get_DeviceId(eventId.Put()), S_OK);
    ASSERT_EQ(args->get_ButtonNumber(&number), S_OK);
    // A new record gives a null string and not merely text of length 0, and the source's empty
    // ports rely on the same null name.
    EXPECT_EQ(name.Get(), nullptr);
    EXPECT_EQ(id.Get(), nullptr);
    EXPECT_EQ(eventId.Get(), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(number, 0);

    ASSERT_EQ(info->put_DeviceName(plat::HString(u"Pad").Get()), S_OK);
    // Negative counts are stored as given, since the record checks nothing.
    ASSERT_EQ(info->put_ButtonCount(-3), S_OK);
    ASSERT_EQ(args->put_DeviceId(plat::HString(u"pad").Get()), S_OK);
    ASSERT_EQ(args->put_ButtonNumber(7), S_OK);
    ASSERT_EQ(info->get_DeviceName(name.Put()), S_OK);
    ASSERT_EQ(info->get_ButtonCount(&count), S_OK);
    ASSERT_EQ(args->get_DeviceId(eventId.Put()), S_OK);
    ASSERT_EQ(args->get_ButtonNumber(&number), S_OK);
    EXPECT_EQ(name.View(), u"Pad");
    EXPECT_EQ(count, -3);
    EXPECT_EQ(eventId.View(), u"pad");
    EXPECT_EQ(number, 7);
    // Null is accepted as a value and brings the name back to its initial state.
    ASSERT_EQ(info->put_DeviceName(nullptr), S_OK);
    ASSERT_EQ(info->get_DeviceName(name.Put()), S_OK);
    EXPECT_EQ(name.Get(), nullptr);
}

}  // namespace
