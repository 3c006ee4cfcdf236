// The gamepad mapping source through activation by name: defaults, the players'
// presets, the mapping setters with good and bad vectors, attachment, the closed state
// and the process-wide source. It writes no input state and raises no command.
#include "InputTestSupport.h"

#include <optional>

namespace {

using namespace test;
using GP = VNGamepadMappingPresets;

// The activation name is shared by the fixture's Activate and the later GetFactory call, so the
// fixture's sources and the process-wide one belong to the same runtime class.
constexpr char16_t kGamepad[] = u"Velnar.Inputs.VNInputGamepad";

// Gives each test a newly activated source. pad and source are two interfaces of the same object,
// so closing through one closes the other as well.
class GamepadMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        pad = Activate<IVNInputGamepadPublicNonVirtuals>(kGamepad);
        ASSERT_TRUE(pad);
        source = pad.As<IVNInputSource>();
        // The handler captures the fixture, so it must not run once raised is gone. TearDown
        // therefore closes the source while the members still exist.
        auto count = rt::MakeDelegate<CommandRaisedHandler>(
            [this](IVNInputSource*, IVNInputEventArgsPublicNonVirtuals*) { ++raised; });
        ASSERT_EQ(source->add_CommandRaised(count.Get(), &token_), S_OK);
    }
    // GoogleTest runs TearDown even after a fatal failure in SetUp, hence the null check on pad.
    // The result of Close is left unread, as a test may have closed the source already.
    void TearDown() override {
        EXPECT_EQ(raised, 0) << "a mapping source raises no command";
        if (pad) pad.As<plat::IClosable>()->Close();
    }
    // Every port, device and id reads 0.
    bool AllZero() {
        for (int32_t port = 0; port < 2; ++port)
            for (int32_t device : {0, 1, kDeviceRawKeys, kDeviceLightGun})
                for (int32_t id = 0; id < kButtonSlotsPerPort; ++id) {
                    // Starting at -1 makes a call that answers S_OK without writing the state
                    // count as a failure.
                    int16_t state = -1;
                    if (source->GetInputState(port, device, 0, id, &state) != S_OK || state != 0) return false;
                }
        return true;
    }

    ComPtr<IVNInputGamepadPublicNonVirtuals> pad;
    ComPtr<IVNInputSource> source;
    // Atomic, so a raise from another thread would be counted without a data race.
    std::atomic<int> raised{0};

private:
    EventRegistrationToken token_{};
};

TEST_F(GamepadMappingTest, NewSourceDefaults) {
    GP p1{}, p2{};
    // These two start at values other than the expected ones, so a getter that writes nothing is
    // noticed.
    int32_t extra = -1;
    bool attached = true;
    ASSERT_EQ(pad->get_Player1Preset(&p1), S_OK);
    ASSERT_EQ(pad->get_Player2Preset(&p2), S_OK);
    ASSERT_EQ(pad->get_ExtraSetting(&extra), S_OK);
    ASSERT_EQ(pad.As<IVNInputSourcePublicNonVirtuals>()->get_IsAttached(&attached), S_OK);
    EXPECT_EQ(static_cast<int32_t>(p1), 0);
    EXPECT_EQ(static_cast<int32_t>(p2), 0);
    EXPECT_EQ(extra, 0);
    EXPECT_FALSE(attached);
    EXPECT_TRUE(AllZero());
    EXPECT_EQ(ClassName(pad.Get()), u"Velnar.Inputs.VNInputGamepad");
}

// The three setters alike: vectors of different lengths fail with E_BOUNDS; null
// vectors are empty ones.
TEST_F(GamepadMappingTest, SettersPairKeysWithValues) {
    using Vec = std::optional<std::vector<int32_t>>;
    // An unset vector is passed as a null pointer and an empty one as a real vector of size 0. The
    // two travel different paths in the loop below.
    struct Case {
        const char* name;
        Vec keys, values;
        HRESULT expected;
    };
    // The same integers serve as buttons and as commands. Three keys against two values, as in
    // "fewer values", must give E_BOUNDS, while a repeated key is accepted as long as the counts
    // agree.
    const Case cases[] = {
        {"equal lengths", std::vector<int32_t>{1, 2}, std::vector<int32_t>{0, 8}, S_OK},
        {"a key twice", std::vector<int32_t>{1, 1}, std::vector<int32_t>{0, 8}, S_OK},
        {"both empty", std::vector<int32_t>{}, std::vector<int32_t>{}, S_OK},
        {"both null", std::nullopt, std::nullopt, S_OK},
        {"null keys, empty values", std::nullopt, std::vector<int32_t>{}, S_OK},
        {"fewer values", std::vector<int32_t>{1, 2, 3}, std::vector<int32_t>{0, 8}, E_BOUNDS},
        {"more values", std::vector<int32_t>{1, 2}, std::vector<int32_t>{0, 8, 9}, E_BOUNDS},
        {"keys without values", std::vector<int32_t>{1}, std::nullopt, E_BOUNDS},
        {"values without keys", std::nullopt, std::vector<int32_t>{4}, E_BOUNDS},
    };
    // Both branches of the conditional become a ComPtr, so an unset vector yields an empty pointer
    // whose Get() is null.
    auto keysOf = [](const Vec& v) {
        return v ? ComPtr<plat::IVector<int32_t>>(rt::Make<rt::Vector<int32_t>>(*v)) : nullptr;
    };
    for (const Case& c : cases) {
        auto keys = keysOf(c.keys);
        // Both pointers stay null unless the case has values. That is how the setters come to be
        // called with a null second vector.
        ComPtr<plat::IVector<GB>> buttons;
        ComPtr<plat::IVector<IC>> commandValues;
        if (c.values) {
            buttons = rt::Make<rt::Vector<GB>>();
            commandValues = rt::Make<rt::Vector<IC>>();
            for (int32_t v : *c.values) {
                buttons->Append(static_cast<GB>(v));
                commandValues->Append(static_cast<IC>(v));
            }
        }
        // All cases write to one preset of one source, so a failing call follows successful ones
        // and the other way round.
        const auto preset = static_cast<GP>(5);
        EXPECT_EQ(pad->SetButtonMapping(preset, keys.Get(), buttons.Get()), c.expected) << "buttons, " << c.name;
        EXPECT_EQ(pad->SetTurboMapping(preset, keys.Get(), buttons.Get()), c.expected) << "turbo, " << c.name;
        EXPECT_EQ(pad->SetCommandMapping(preset, keys.Get(), commandValues.Get()), c.expected)
            << "commands, " << c.name;
    }
    // Stored mappings alone must not turn into input, whatever the calls above have left behind.
    EXPECT_TRUE(AllZero());
}

// One source goes through both rounds, first without a window and then with one, so the second
// round also shows that new presets replace the earlier ones.
TEST_F(GamepadMappingTest, PresetsStoreAttachedOrNot) {
    struct Case {
        bool attach;
        int32_t player1, player2;
    };
    // The two players get different numbers, so mixed-up setters would show. The -2 must come back
    // unchanged, which rules out clamping.
    for (const Case& c : {Case{false, 7, -2}, Case{true, 3, 9}}) {
        bool attached = false;
        ASSERT_EQ(source->AttachWindow(c.attach ? plat::sim::AppWindow().Get() : nullptr, &attached), S_OK);
        // The out value is true for a null window as well. Whether a window is attached can be
        // read only from get_IsAttached.
        EXPECT_TRUE(attached);
        bool isAttached = !c.attach;
        ASSERT_EQ(pad.As<IVNInputSourcePublicNonVirtuals>()->get_IsAttached(&isAttached), S_OK);
        EXPECT_EQ(isAttached, c.attach);
        ASSERT_EQ(pad->put_Player1Preset(static_cast<GP>(c.player1)), S_OK);
        ASSERT_EQ(pad->put_Player2Preset(static_cast<GP>(c.player2)), S_OK);
        // Reapplying comes between the setters and the getters, so the presets must survive it.
        ASSERT_EQ(source->ReapplyMapping(), S_OK);
        GP p1{}, p2{};
        ASSERT_EQ(pad->get_Player1Preset(&p1), S_OK);
        ASSERT_EQ(pad->get_Player2Preset(&p2), S_OK);
        EXPECT_EQ(static_cast<int32_t>(p1), c.player1) << "attached " << c.attach;
        EXPECT_EQ(static_cast<int32_t>(p2), c.player2) << "attached " << c.attach;
        EXPECT_EQ(plat::sim::WindowHandlerCount("KeyDown"), 0) << "no handler on the window";
    }
    ASSERT_EQ(pad->put_ExtraSetting(-7), S_OK);
    int32_t extra = 0;
    ASSERT_EQ(pad->get_ExtraSetting(&extra), S_OK);
    EXPECT_EQ(extra, -7);
    // The source is still attached from the second round, so this frame runs with a window and
    // with presets set.
    ASSERT_EQ(source->UpdateFrame(), S_OK);
    EXPECT_TRUE(AllZero());
}

TEST_F(GamepadMappingTest, AClosedSourceAnswersClosed) {
    ASSERT_EQ(pad.As<plat::IClosable>()->Close(), S_OK);
    // The arguments are valid and of equal length, so RO_E_CLOSED cannot be confused with a
    // complaint about them.
    auto keys = VectorOf<int32_t>({1});
    auto buttons = VectorOf<GB>({GB::JOYPAD_A});
    auto commands = VectorOf<IC>({IC::Home});
    GP preset{};
    int32_t value = 0;
    bool attached = false;
    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        {"get_Player1Preset", [&] { return pad->get_Player1Preset(&preset); }},
        {"put_Player1Preset", [&] { return pad->put_Player1Preset(preset); }},
        {"get_Player2Preset", [&] { return pad->get_Player2Preset(&preset); }},
        {"put_Player2Preset", [&] { return pad->put_Player2Preset(preset); }},
        {"get_ExtraSetting", [&] { return pad->get_ExtraSetting(&value); }},
        {"put_ExtraSetting", [&] { return pad->put_ExtraSetting(1); }},
        {"SetButtonMapping", [&] { return pad->SetButtonMapping(preset, keys.Get(), buttons.Get()); }},
        {"SetTurboMapping", [&] { return pad->SetTurboMapping(preset, keys.Get(), buttons.Get()); }},
        {"SetCommandMapping", [&] { return pad->SetCommandMapping(preset, keys.Get(), commands.Get()); }},
        {"AttachWindow", [&] { return source->AttachWindow(nullptr, &attached); }},
        {"ReapplyMapping", [&] { return source->ReapplyMapping(); }},
    };
    // EXPECT lets the loop go on after a wrong answer, and the name tells which member gave it.
    for (const auto& [name, call] : calls) EXPECT_EQ(call(), RO_E_CLOSED) << name;
}

TEST(VNInputGamepad, InstanceIsOneProcessWideSource) {
    ComPtr<IVNInputGamepadStatics> statics;
    ASSERT_EQ(GetFactory<IVNInputGamepadStatics>(kGamepad, statics), S_OK);
    EXPECT_EQ(ClassName(statics.Get()), u"Velnar.Inputs.__VNInputGamepadActivationFactory");
    ComPtr<IVNInputGamepadPublicNonVirtuals> one, two;
    // Two separate calls must hand out the same pointer. The instance is left open here, because
    // closing it would close it for the other users of get_Instance too.
    ASSERT_EQ(statics->get_Instance(one.Put()), S_OK);
    ASSERT_EQ(statics->get_Instance(two.Put()), S_OK);
    EXPECT_EQ(one, two);
    auto made = Activate<IVNInputGamepadPublicNonVirtuals>(kGamepad);
    EXPECT_FALSE(plat::SameObject(one.Get(), made.Get()));
}

}  // namespace
