// The keyboard source through activation by name and simulated keys: the built-in
// presets and how two players share them, raw keys, global and command keys, the
// mapping setters with good and bad input, attachment and the process-wide keyboard.
#include "InputTestSupport.h"

#include <optional>

namespace {

using namespace test;

// Turns the platform's UTF-16 key name into narrow text, so that a failing loop case can say which
// key it was on.
std::string Name(VK key) { return Narrow(plat::ToText(key)); }

// Given to one player when a test wants to see the other player's maps alone: no key is claimed by
// this preset, so each key falls through to the other player.
constexpr auto kEmptyPreset = static_cast<Presets>(99);  // filled by nothing

// The same letter has a different number in each enumeration: 0x58 (88) as a virtual key, 7 as a
// command, 120 as a raw key slot. A cast from one to another is therefore no conversion; the maps
// have to pair them.
TEST(KeyNames, EveryEnumerationNamesItsX) {
    EXPECT_EQ(plat::ToText(VK::X), u"X");
    EXPECT_EQ(static_cast<int32_t>(VK::X), 0x58);
    EXPECT_EQ(ToText(IC::X), u"X");
    EXPECT_EQ(static_cast<int32_t>(IC::X), 7);
    EXPECT_EQ(ToText(VNKeyboardKeys::X), u"X");
    EXPECT_EQ(static_cast<int32_t>(VNKeyboardKeys::X), 120);
}

// Expected slots are absolute: player 1's are the button ids themselves and player 2's start at
// 20, so Up (id 4) on the arrows preset gives 24 and X (id 8) gives 28. A and S are turbo keys in
// the arrows preset, but the letters preset claims both as d-pad buttons, which is why they give 6
// and 5 here.
TEST_F(KeyboardTest, DefaultActiveMaps) {
    Presets p1{}, p2{};
    bool raw = true;
    ASSERT_EQ(keyboard->get_Player1Preset(&p1), S_OK);
    ASSERT_EQ(keyboard->get_Player2Preset(&p2), S_OK);
    ASSERT_EQ(keyboard->get_RawKeyMode(&raw), S_OK);
    EXPECT_EQ(p1, Presets::Letters);
    EXPECT_EQ(p2, Presets::Arrows);
    EXPECT_FALSE(raw);

    struct Case {
        VK key;
        std::vector<int32_t> slots;  // pressed after two frames; none: the key is not mapped
    };
    const Case cases[] = {
        {VK::A, {6}},      {VK::D, {7}},         {VK::G, {2}},        {VK::H, {3}},        {VK::J, {0}},
        {VK::K, {8}},      {VK::S, {5}},         {VK::W, {4}},        {VK::Left, {26}},    {VK::Up, {24}},
        {VK::Right, {27}}, {VK::Down, {25}},     {VK::Number1, {23}}, {VK::Number5, {22}}, {VK::X, {28}},
        {VK::Z, {20}},     {VK::U, {0}},         {VK::I, {8}},  // turbo B and A of port 0; port 1 has no turbo key
        {VK::Q, {}},       {VK::NumberPad1, {}}, {VK::Space, {}},     {VK::PageUp, {}},
    };
    for (const Case& c : cases) {
        // Clears the slots left by the previous key, so that each case starts from nothing pressed
        // and the list compared below holds this key's slots alone.
        ASSERT_EQ(source->ResetState(), S_OK);
        EXPECT_EQ(plat::sim::PressKey(c.key).handled, !c.slots.empty()) << Name(c.key);
        // A plain button shows at once, but a turbo key is looked at after two frames; running
        // both for each key lets one table serve the two kinds.
        Frame();
        Frame();
        EXPECT_EQ(PressedSlots(), c.slots) << Name(c.key);
        // The key-up must be handled exactly when the key-down was, and it clears the slot at
        // once: no frame runs between the release and the check below.
        EXPECT_EQ(plat::sim::ReleaseKey(c.key).handled, !c.slots.empty()) << Name(c.key);
        EXPECT_TRUE(PressedSlots().empty()) << Name(c.key) << " released";
    }
    // Gamepad mode raises no command from these keys, not even from PageUp, which has one in the
    // command map.
    EXPECT_TRUE(TakeCommands().empty());
}

// What one key does in each mode. The button and turbo ids are expected on port 0; a key with
// neither, such as PageUp, presses nothing in gamepad mode. An empty command means that the key is
// left unhandled in command mode, as for the turbo keys.
struct PresetKey {
    VK key;
    int32_t button;  // -1: none
    int32_t turbo;   // -1: none
    std::optional<IC> command;
};

struct PresetCase {
    Presets preset;
    std::vector<PresetKey> keys;
};

// Has to stay above kPresets: objects at namespace scope in one file are initialised in the order
// of their definitions, and WithPageKeys copies this vector while kPresets is being built. Placed
// below, it would still be empty at that time.
const std::vector<PresetKey> kPageKeys = {{VK::PageUp, -1, -1, IC::LB}, {VK::PageDown, -1, -1, IC::RB}};

// Takes the list by value and appends to that copy, so kPageKeys is only read and can be added to
// each preset: the ten keys of Letters become twelve.
std::vector<PresetKey> WithPageKeys(std::vector<PresetKey> keys) {
    keys.insert(keys.end(), kPageKeys.begin(), kPageKeys.end());
    return keys;
}

// The expected content of the built-in presets, written out by hand and not read back from the
// keyboard. A change to a built-in preset needs the same change here, and in the slots that
// DefaultActiveMaps and the sharing test expect.
const PresetCase kPresets[] = {
    {Presets::Letters, WithPageKeys({{VK::W, 4, -1, IC::Up},
                                     {VK::S, 5, -1, IC::Down},
                                     {VK::A, 6, -1, IC::Left},
                                     {VK::D, 7, -1, IC::Right},
                                     {VK::G, 2, -1, IC::Back},
                                     {VK::H, 3, -1, IC::Start},
                                     {VK::J, 0, -1, IC::B},
                                     {VK::K, 8, -1, IC::A},
                                     {VK::U, -1, 0, {}},
                                     {VK::I, -1, 8, {}}})},
    {Presets::Arrows, WithPageKeys({{VK::Up, 4, -1, IC::Up},
                                    {VK::Down, 5, -1, IC::Down},
                                    {VK::Left, 6, -1, IC::Left},
                                    {VK::Right, 7, -1, IC::Right},
                                    {VK::Number5, 2, -1, IC::Back},
                                    {VK::Number1, 3, -1, IC::Start},
                                    {VK::Z, 0, -1, IC::B},
                                    {VK::X, 8, -1, IC::A},
                                    {VK::A, -1, 0, {}},
                                    {VK::S, -1, 8, {}}})},
    {Presets::NumberPad, WithPageKeys({{VK::Up, 4, -1, IC::Up},
                                       {VK::Down, 5, -1, IC::Down},
                                       {VK::Left, 6, -1, IC::Left},
                                       {VK::Right, 7, -1, IC::Right},
                                       {VK::Subtract, 2, -1, IC::Back},
                                       {VK::Add, 3, -1, IC::Start},
                                       {VK::NumberPad1, 0, -1, IC::B},
                                       {VK::NumberPad2, 8, -1, IC::A},
                                       {VK::NumberPad4, -1, 0, {}},
                                       {VK::NumberPad5, -1, 8, {}}})},
};

// Each preset as player 1's alone: its keys in gamepad mode, then in command mode.
TEST_F(KeyboardTest, EachBuiltInPreset) {
    for (const PresetCase& p : kPresets) {
        const std::string preset = std::to_string(static_cast<int32_t>(p.preset));
        // Needed on each pass and not just the first: the previous preset's pass ended in command
        // mode, where no slot would be written.
        SetMode(0);
        // With player 2 on the empty preset, a key that player 1's preset lacks can't show up as a
        // slot from 20 upwards.
        SetPresets(p.preset, kEmptyPreset);
        for (const PresetKey& k : p.keys) {
            // A key has a button or a turbo id, not both. For Letters, U has button -1 and turbo
            // 0, so slot 0 is expected; PageUp has -1 for both, so the expected list is empty.
            const int32_t slot = k.button >= 0 ? k.button : k.turbo;
            plat::sim::PressKey(k.key);
            Frame();
            Frame();
            EXPECT_EQ(PressedSlots(), slot >= 0 ? std::vector<int32_t>{slot} : std::vector<int32_t>{})
                << preset << " " << Name(k.key);
            plat::sim::ReleaseKey(k.key);
        }
        SetMode(1);
        for (const PresetKey& k : p.keys) {
            EXPECT_EQ(plat::sim::PressKey(k.key).handled, k.command.has_value()) << preset << " " << Name(k.key);
            plat::sim::ReleaseKey(k.key);
            // Read after the key-up, so a list of one entry also shows that the release raised no
            // second command.
            EXPECT_EQ(TakeCommands(), k.command ? std::vector<IC>{*k.command} : std::vector<IC>{})
                << preset << " " << Name(k.key);
        }
        EXPECT_TRUE(PressedSlots().empty()) << preset << ": command mode writes no button";
    }
}

// The first claim of a key wins: player 1 buttons, player 1 turbo, player 2 buttons,
// player 2 turbo; player 2's slots are 20 + id.
TEST_F(KeyboardTest, PlayersShareTheKeysInClaimOrder) {
    struct Case {
        const char* what;
        Presets player1, player2;
        VK key;
        std::vector<int32_t> slots;  // after two frames
    };
    // Each row with a contested key would give another slot if the order changed. With arrows for
    // player 1 and letters for player 2, A is player 1's turbo B (slot 0) and also player 2's Left
    // (slot 26); the turbo claim comes first, so 0 is expected and 26 must be absent.
    const Case cases[] = {
        {"player 2 on arrows", Presets::Letters, Presets::Arrows, VK::Up, {24}},
        {"player 2 alone on letters", kEmptyPreset, Presets::Letters, VK::W, {24}},
        {"player 2 turbo", kEmptyPreset, Presets::Letters, VK::U, {20}},
        {"player 1's turbo claims A first", Presets::Arrows, Presets::Letters, VK::A, {0}},
        {"player 1's turbo claims S first", Presets::Arrows, Presets::Letters, VK::S, {8}},
        {"player 1's buttons claim arrows' turbo keys", Presets::Letters, Presets::Arrows, VK::A, {6}},
        {"same preset: player 2 gets no key", Presets::Letters, Presets::Letters, VK::W, {4}},
        {"same preset: nor a turbo key", Presets::Letters, Presets::Letters, VK::I, {8}},
    };
    for (const Case& c : cases) {
        SetPresets(c.player1, c.player2);
        plat::sim::PressKey(c.key);
        Frame();
        Frame();
        EXPECT_EQ(PressedSlots(), c.slots) << c.what;
        plat::sim::ReleaseKey(c.key);
    }

    // Preset numbers aren't limited to the built-in ones: mapping keys to number 7 creates it, and
    // a player can then choose it like any other.
    ASSERT_EQ(
        keyboard->SetButtonMapping(static_cast<Presets>(7), VectorOf({VK::Q}).Get(), VectorOf({GB::JOYPAD_R}).Get()),
        S_OK);
    SetPresets(Presets::Letters, static_cast<Presets>(7));
    plat::sim::PressKey(VK::Q);
    // No frame is run before this check, because a plain button is written by the key-down itself.
    EXPECT_EQ(PressedSlots(), std::vector<int32_t>{Slot(1, GB::JOYPAD_R)}) << "a preset of the host's, for player 2";
}

// Follows one key through the order of lookup on a key event: the raw map if raw-key mode is on,
// then the global keys, then the button maps. The first that knows the key takes it, and the later
// ones don't see it.
TEST_F(KeyboardTest, RawKeyModeSetsRawSlotsFirst) {
    constexpr int32_t kW = static_cast<int32_t>(VNKeyboardKeys::W);
    constexpr int32_t kEscape = static_cast<int32_t>(VNKeyboardKeys::Escape);
    ASSERT_EQ(
        keyboard->SetRawKeyMap(RawKeyMapOf({{VNKeyboardKeys::W, VK::W}, {VNKeyboardKeys::Escape, VK::Escape}}).Get()),
        S_OK);
    plat::sim::PressKey(VK::W);
    EXPECT_EQ(Button(4), 1) << "the raw map waits for raw-key mode";
    EXPECT_EQ(RawKey(kW), 0);
    plat::sim::ReleaseKey(VK::W);

    // The switch works on the next key event; no ReapplyMapping or new attachment is needed,
    // unlike a change of input mode.
    ASSERT_EQ(keyboard->put_RawKeyMode(true), S_OK);
    EXPECT_TRUE(plat::sim::PressKey(VK::W).handled);
    EXPECT_EQ(RawKey(kW), 1);
    // Letters maps W to Up, so slot 4 would be set if the event went on after the raw map had
    // taken it.
    EXPECT_EQ(Button(4), 0);
    plat::sim::PressKey(VK::K);
    EXPECT_EQ(Button(8), 1) << "a key not in the raw map goes on to the other maps";
    plat::sim::PressKey(VK::Escape);
    EXPECT_EQ(RawKey(kEscape), 1) << "before the global keys";
    EXPECT_TRUE(TakeCommands().empty());
    plat::sim::ReleaseKey(VK::Escape);
    EXPECT_EQ(RawKey(kEscape), 0);

    // Switched while W is still held. The key-up is then looked up in the button map, so nothing
    // clears the raw slot that the key-down set; it stays at 1 until ResetState.
    ASSERT_EQ(keyboard->put_RawKeyMode(false), S_OK);
    plat::sim::ReleaseKey(VK::W);
    EXPECT_EQ(RawKey(kW), 1) << "the key-up went to the button map";
    ASSERT_EQ(source->ResetState(), S_OK);
    EXPECT_EQ(RawKey(kW), 0);

    ASSERT_EQ(keyboard->put_RawKeyMode(true), S_OK);
    // The map is given as slot to virtual key but looked up by virtual key, so two slots that name
    // Q compete for one entry. A comes first in the iteration and B replaces it.
    ASSERT_EQ(keyboard->SetRawKeyMap(RawKeyMapOf({{VNKeyboardKeys::A, VK::Q}, {VNKeyboardKeys::B, VK::Q}}).Get()),
              S_OK);
    plat::sim::PressKey(VK::Q);
    EXPECT_EQ(RawKey(static_cast<int32_t>(VNKeyboardKeys::B)), 1) << "the later pair of the iteration wins";
    EXPECT_EQ(RawKey(static_cast<int32_t>(VNKeyboardKeys::A)), 0);
    plat::sim::PressKey(VK::W);
    EXPECT_EQ(Button(4), 1) << "the new map replaced the old one";
}

TEST_F(KeyboardTest, RawKeyMapRefusesSlotsOutsideTheTable) {
    ASSERT_EQ(keyboard->put_RawKeyMode(true), S_OK);
    // A known good map to compare against: Space has raw slot 32 and is in none of the button
    // maps, so any reaction to it comes from this map.
    ASSERT_EQ(keyboard->SetRawKeyMap(RawKeyMapOf({{VNKeyboardKeys::Space, VK::Space}}).Get()), S_OK);
    for (int32_t slot : {500, -1, INT32_MAX}) {
        // The good pair for W stands beside the bad one, so the call must check the slots before
        // it replaces the map; keeping the valid half would lose Space.
        auto map = RawKeyMapOf({{VNKeyboardKeys::W, VK::W}, {static_cast<VNKeyboardKeys>(slot), VK::Q}});
        EXPECT_EQ(keyboard->SetRawKeyMap(map.Get()), E_INVALIDARG) << slot;
        plat::sim::PressKey(VK::Space);
        EXPECT_EQ(RawKey(32), 1) << slot << ": the map is unchanged";
        plat::sim::ReleaseKey(VK::Space);
    }
    ASSERT_EQ(keyboard->SetRawKeyMap(nullptr), S_OK);
    // Raw-key mode is still on here. The key is unhandled because the map is empty and no later
    // map knows Space.
    EXPECT_FALSE(plat::sim::PressKey(VK::Space).handled) << "null empties the map";
}

TEST_F(KeyboardTest, GlobalKeysInBothModes) {
    struct Case {
        VK key;
        IC command;
    };
    // These five keys are taken before the presets are looked at, so they work alike in gamepad
    // and in command mode.
    const Case cases[] = {
        {VK::Escape, IC::Home},  {VK::F1, IC::Browse},    {VK::F2, IC::Pause},
        {VK::F3, IC::QuickSave}, {VK::F4, IC::QuickLoad},
    };
    // A preset that maps a global key does not reach it.
    ASSERT_EQ(keyboard->SetButtonMapping(Presets::Letters, VectorOf({VK::Escape, VK::F1}).Get(),
                                         VectorOf({GB::JOYPAD_A, GB::JOYPAD_X}).Get()),
              S_OK);
    for (int32_t mode : {0, 1}) {
        SetMode(mode);
        for (const Case& c : cases) {
            auto down = plat::sim::PressKey(c.key);
            EXPECT_TRUE(down.handled) << mode << " " << Name(c.key);
            EXPECT_EQ(TakeCommands(), std::vector<IC>{c.command}) << mode << " " << Name(c.key);
            plat::sim::ReleaseKey(c.key);
            // Commands belong to the key-down; the release of a global key adds none.
            EXPECT_TRUE(TakeCommands().empty()) << mode << " " << Name(c.key) << " released";
            // This is where the preset set above would show: Escape is mapped to A and F1 to X, so
            // slot 8 or 9 would be pressed if the event reached the button map.
            EXPECT_TRUE(PressedSlots().empty()) << mode << " " << Name(c.key);
        }
    }
}

// A repeat is ignored in gamepad mode, since the slot already holds the state, but counts as a
// further press in command mode, so that holding a key moves on through a menu.
TEST_F(KeyboardTest, AutoRepeatIsIgnoredInGamepadModeOnly) {
    plat::sim::PressKey(VK::K);
    plat::sim::ReleaseKey(VK::K);
    // The repeat comes after the key-up on purpose: with K still held, slot 8 would be pressed
    // anyway and the check below couldn't tell an ignored repeat from an accepted one.
    EXPECT_FALSE(plat::sim::RepeatKey(VK::K).handled);
    EXPECT_TRUE(PressedSlots().empty());
    plat::sim::ReleaseKey(VK::K);
    plat::sim::PressKey(VK::Escape);
    EXPECT_FALSE(plat::sim::RepeatKey(VK::Escape).handled);
    // One command for a press and a repeat: the global keys ignore repeats in this mode too.
    EXPECT_EQ(TakeCommands(), std::vector<IC>{IC::Home});
    plat::sim::ReleaseKey(VK::Escape);

    SetMode(1);
    plat::sim::PressKey(VK::W);
    EXPECT_TRUE(plat::sim::RepeatKey(VK::W).handled);
    plat::sim::RepeatKey(VK::W);
    plat::sim::ReleaseKey(VK::W);
    // One press and two repeats make three commands; the key-up makes none.
    EXPECT_EQ(TakeCommands(), (std::vector<IC>{IC::Up, IC::Up, IC::Up}));
}

TEST_F(KeyboardTest, CommandModeRaisesAFreshArgumentPerCommand) {
    SetMode(1);
    // W twice shows that equal commands don't share an argument object, and Up, which only player
    // 2's preset holds, shows that command mode reads player 1's command preset alone.
    for (VK key : {VK::W, VK::W, VK::K, VK::Up}) {
        plat::sim::PressKey(key);
        plat::sim::ReleaseKey(key);
    }
    auto raised = TakeRaised();
    ASSERT_EQ(raised.size(), 3u) << "Up is player 2's; its command preset is never used";
    EXPECT_EQ(raised[0].command, IC::Up);
    EXPECT_EQ(raised[1].command, IC::Up);
    EXPECT_EQ(raised[2].command, IC::A);
    // The entries are all held at the same time, so different pointers mean different objects and
    // not one address used again.
    EXPECT_NE(raised[0].args, raised[1].args);
    EXPECT_NE(raised[1].args, raised[2].args);
    for (auto& r : raised) {
        EXPECT_TRUE(plat::SameObject(r.sender.Get(), source.Get())) << "the keyboard is the sender";
        EXPECT_EQ(ClassName(r.args.Get()), u"Velnar.Engine.VNInputEventArgs");
    }
    EXPECT_TRUE(PressedSlots().empty());
}

// A setter that succeeds replaces that preset's whole list and rebuilds the active maps, so the
// new keys work at once without choosing the preset again.
TEST_F(KeyboardTest, ReplacingAPreset) {
    ASSERT_EQ(keyboard->SetButtonMapping(Presets::Letters, VectorOf({VK::Q}).Get(), VectorOf({GB::JOYPAD_X}).Get()),
              S_OK);
    plat::sim::PressKey(VK::Q);
    EXPECT_EQ(PressedSlots(), std::vector<int32_t>{9});
    plat::sim::ReleaseKey(VK::Q);
    EXPECT_FALSE(plat::sim::PressKey(VK::W).handled) << "the old keys went with the preset";

    ASSERT_EQ(keyboard->SetTurboMapping(Presets::Letters, VectorOf({VK::U, VK::I, VK::O}).Get(),
                                        VectorOf({GB::JOYPAD_B, GB::JOYPAD_A}).Get()),
              S_OK)
        << "turbo pairs as many as the shorter vector holds";
    EXPECT_FALSE(plat::sim::PressKey(VK::O).handled);
    plat::sim::PressKey(VK::I);
    Frame();
    Frame();
    EXPECT_EQ(PressedSlots(), std::vector<int32_t>{8});

    SetMode(1);
    ASSERT_EQ(keyboard->SetCommandMapping(Presets::Letters, VectorOf({VK::Q, VK::W}).Get(),
                                          VectorOf({IC::Pause, IC::Reset}).Get()),
              S_OK);
    for (VK key : {VK::Q, VK::W, VK::S}) plat::sim::PressKey(key);
    // S had Down in the built-in preset; its absence here shows that the command list was replaced
    // and not merged.
    EXPECT_EQ(TakeCommands(), (std::vector<IC>{IC::Pause, IC::Reset}));
}

// Fewer values than keys: the preset keeps the pairs before the first missing value,
// the active maps keep their old keys until the next rebuild.
TEST_F(KeyboardTest, ShortValueVectorsFailWithThePresetPartlyFilled) {
    // W and S get their ids, A finds none and the call fails. By then the old list is gone, so D
    // is lost from the preset as well, although the active maps still know it.
    EXPECT_EQ(keyboard->SetButtonMapping(Presets::Letters, VectorOf({VK::W, VK::S, VK::A}).Get(),
                                         VectorOf({GB::JOYPAD_UP, GB::JOYPAD_DOWN}).Get()),
              E_BOUNDS);
    plat::sim::PressKey(VK::D);
    EXPECT_EQ(PressedSlots(), std::vector<int32_t>{7}) << "active maps unchanged";
    plat::sim::ReleaseKey(VK::D);

    // Choosing the preset that is already chosen isn't a no-op: it rebuilds the active maps from
    // the partly filled preset.
    ASSERT_EQ(keyboard->put_Player1Preset(Presets::Letters), S_OK);  // rebuilds
    struct Case {
        VK key;
        std::vector<int32_t> slots;
    };
    // A is no longer claimed by player 1, so the claim falls to player 2's arrows preset, where A
    // is turbo B: 20 + 0 = 20. S is also a turbo key there, but player 1's Down still claims it
    // first, giving 5.
    const Case cases[] = {{VK::W, {4}}, {VK::S, {5}}, {VK::D, {}}, {VK::A, {20}} /* player 2's turbo B now */};
    for (const Case& c : cases) {
        plat::sim::PressKey(c.key);
        Frame();
        Frame();
        EXPECT_EQ(PressedSlots(), c.slots) << Name(c.key);
        plat::sim::ReleaseKey(c.key);
    }

    SetMode(1);
    EXPECT_EQ(
        keyboard->SetCommandMapping(Presets::Letters, VectorOf({VK::Q, VK::W}).Get(), VectorOf({IC::Pause}).Get()),
        E_BOUNDS);
    plat::sim::PressKey(VK::W);
    EXPECT_EQ(TakeCommands(), std::vector<IC>{IC::Up}) << "active maps unchanged";
    // The other way to rebuild. W now has no command, since its value was the missing one, so Q's
    // Pause is the only entry.
    ASSERT_EQ(source->ReapplyMapping(), S_OK);
    plat::sim::PressKey(VK::Q);
    plat::sim::PressKey(VK::W);
    EXPECT_EQ(TakeCommands(), std::vector<IC>{IC::Pause});
}

TEST_F(KeyboardTest, EmptyAndNullVectorsEmptyThePreset) {
    struct Case {
        const char* what;
        ComPtr<plat::IVector<VK>> keys;
        ComPtr<plat::IVector<GB>> buttons;
        HRESULT expected;
    };
    // The number of keys decides the result: with no keys, spare values or null vectors are fine,
    // but a key without a value is E_BOUNDS. The preset ends up empty in each row, the failing one
    // included.
    const Case cases[] = {
        {"empty vectors", VectorOf<VK>({}), VectorOf<GB>({}), S_OK},
        {"null vectors", nullptr, nullptr, S_OK},
        {"null keys", nullptr, VectorOf({GB::JOYPAD_UP}), S_OK},
        {"null values for a key", VectorOf({VK::W}), nullptr, E_BOUNDS},
    };
    for (const Case& c : cases) {
        // Puts W back before each row, so that an unhandled W afterwards is the work of the call
        // under test and not left over from the row before.
        ASSERT_EQ(
            keyboard->SetButtonMapping(Presets::Letters, VectorOf({VK::W}).Get(), VectorOf({GB::JOYPAD_UP}).Get()),
            S_OK);
        EXPECT_EQ(keyboard->SetButtonMapping(Presets::Letters, c.keys.Get(), c.buttons.Get()), c.expected) << c.what;
        // Needed for the failing row, where the active maps keep their old keys until a rebuild.
        ASSERT_EQ(keyboard->put_Player1Preset(Presets::Letters), S_OK);
        EXPECT_FALSE(plat::sim::PressKey(VK::W).handled) << c.what;
        plat::sim::ReleaseKey(VK::W);
        // Buttons, turbo keys and commands are separate lists of a preset; emptying the buttons
        // leaves U's turbo in place.
        EXPECT_TRUE(plat::sim::PressKey(VK::U).handled) << c.what << ": the turbo keys stay";
        plat::sim::ReleaseKey(VK::U);
    }
    EXPECT_EQ(keyboard->SetTurboMapping(Presets::Letters, nullptr, VectorOf({GB::JOYPAD_B}).Get()), S_OK);
    EXPECT_EQ(keyboard->SetCommandMapping(Presets::Letters, nullptr, nullptr), S_OK);
}

// No mapping may name a slot outside the port's 20: the call is refused and the
// preset stays as it was.
TEST_F(KeyboardTest, ButtonIdsOutsideAPortAreRefused) {
    using Setter = HRESULT (IVNInputKeyboardPublicNonVirtuals::*)(Presets, plat::IVector<VK>*, plat::IVector<GB>*);
    struct Case {
        const char* what;
        Setter set;
        int32_t id;
    };
    // Ids 0 to 19 are valid. 20 is the nearest miss: added to player 1's base of 0 it would press
    // player 2's first slot. 40 would lie past both ports.
    const Case cases[] = {
        {"button -1", &IVNInputKeyboardPublicNonVirtuals::SetButtonMapping, -1},
        {"button 20", &IVNInputKeyboardPublicNonVirtuals::SetButtonMapping, 20},
        {"button 40", &IVNInputKeyboardPublicNonVirtuals::SetButtonMapping, 40},
        {"turbo 20", &IVNInputKeyboardPublicNonVirtuals::SetTurboMapping, 20},
        {"turbo far out", &IVNInputKeyboardPublicNonVirtuals::SetTurboMapping, INT32_MIN},
    };
    for (const Case& c : cases) {
        auto keys = VectorOf({VK::Q, VK::W});
        // The bad id stands second, behind a valid pair for Q. If pairs were stored as they were
        // checked, Q would stay in the preset, so the ids have to be checked before anything
        // changes.
        auto ids = VectorOf({GB::JOYPAD_X, static_cast<GB>(c.id)});
        EXPECT_EQ((keyboard.Get()->*c.set)(Presets::Letters, keys.Get(), ids.Get()), E_INVALIDARG) << c.what;
        // Rebuilds the active maps, so that a preset changed by the refused call couldn't hide
        // behind old maps.
        ASSERT_EQ(keyboard->put_Player1Preset(Presets::Letters), S_OK);
        EXPECT_FALSE(plat::sim::PressKey(VK::Q).handled) << c.what;
        plat::sim::PressKey(VK::W);
        plat::sim::PressKey(VK::U);
        Frame();
        Frame();
        EXPECT_EQ(PressedSlots(), (std::vector<int32_t>{0, 4})) << c.what << ": Letters as built";
        for (VK key : {VK::Q, VK::W, VK::U}) plat::sim::ReleaseKey(key);
    }
}

TEST_F(KeyboardTest, DetachingRemovesTheHandlersByToken) {
    const int keyDown = plat::sim::WindowHandlerCount("KeyDown");
    const int keyUp = plat::sim::WindowHandlerCount("KeyUp");
    // A second attachment gives up the first one's handlers; otherwise each key would be handled
    // twice and the counts would be one higher.
    Attach();
    EXPECT_EQ(plat::sim::WindowHandlerCount("KeyDown"), keyDown) << "attached twice: one handler per event";
    EXPECT_EQ(plat::sim::WindowHandlerCount("KeyUp"), keyUp);
    plat::sim::PressKey(VK::W);

    bool attached = true;
    ASSERT_EQ(source->AttachWindow(nullptr, &attached), S_OK);
    // The call's own result doesn't tell whether a window is attached: it is true here after
    // detaching, while get_IsAttached below gives false.
    EXPECT_TRUE(attached);
    EXPECT_EQ(plat::sim::WindowHandlerCount("KeyDown"), keyDown - 1);
    EXPECT_EQ(plat::sim::WindowHandlerCount("KeyUp"), keyUp - 1);
    ASSERT_EQ(base->get_IsAttached(&attached), S_OK);
    EXPECT_FALSE(attached);
    EXPECT_FALSE(plat::sim::ReleaseKey(VK::W).handled);

    ASSERT_EQ(source->ReapplyMapping(), S_OK);
    // W was held when the handlers went away and its key-up wasn't seen, so slot 4 is still
    // pressed; a reset would have cleared it.
    EXPECT_EQ(Button(4), 1) << "detached: ReapplyMapping does nothing, not even a reset";
}

TEST_F(KeyboardTest, InputModeReachesTheHandlersAtReapplyOrAttach) {
    const int keyDown = plat::sim::WindowHandlerCount("KeyDown");
    // The setter only stores the mode. Which handlers listen is decided when they are registered,
    // hence the old behaviour until ReapplyMapping.
    ASSERT_EQ(source->put_InputMode(1), S_OK);
    plat::sim::PressKey(VK::W);
    EXPECT_EQ(Button(4), 1) << "still the gamepad handlers";
    EXPECT_TRUE(TakeCommands().empty());
    plat::sim::ReleaseKey(VK::W);

    ASSERT_EQ(source->ReapplyMapping(), S_OK);
    plat::sim::PressKey(VK::W);
    EXPECT_EQ(TakeCommands(), std::vector<IC>{IC::Up});
    EXPECT_EQ(Button(4), 0);
    plat::sim::ReleaseKey(VK::W);

    // Modes 0 and 1 each have a key-down handler; mode 2 has none, so even the global keys go
    // unhandled.
    SetMode(2);
    EXPECT_EQ(plat::sim::WindowHandlerCount("KeyDown"), keyDown - 1) << "no handler in another mode";
    EXPECT_FALSE(plat::sim::PressKey(VK::Escape).handled);
    plat::sim::ReleaseKey(VK::Escape);

    ASSERT_EQ(source->put_InputMode(0), S_OK);
    // Attaching reads the stored mode too, so no ReapplyMapping is needed after the change back to
    // 0.
    Attach();
    EXPECT_EQ(plat::sim::WindowHandlerCount("KeyDown"), keyDown);
    EXPECT_TRUE(plat::sim::PressKey(VK::W).handled);
}

TEST_F(KeyboardTest, FailedRegistrationsKeepTheTokensTheyMade) {
    bool attached = false;
    // Detached first, so that the counts taken next are those without this keyboard's handlers.
    ASSERT_EQ(source->AttachWindow(nullptr, &attached), S_OK);
    const int keyDown = plat::sim::WindowHandlerCount("KeyDown");
    const int keyUp = plat::sim::WindowHandlerCount("KeyUp");
    auto counts = [] {
        return std::make_pair(plat::sim::WindowHandlerCount("KeyDown"), plat::sim::WindowHandlerCount("KeyUp"));
    };

    plat::sim::SetFault("CoreWindow.add_KeyUp", E_ACCESSDENIED);
    EXPECT_EQ(source->AttachWindow(plat::sim::AppWindow().Get(), &attached), E_ACCESSDENIED);
    // The key-down handler was added before the key-up one failed and isn't rolled back; its token
    // is kept for the next call.
    EXPECT_EQ(counts(), std::make_pair(keyDown + 1, keyUp));
    // The injected failure hits one call, so this attempt goes through. A lost token would leave
    // the first key-down handler in place and make the count keyDown + 2.
    ASSERT_EQ(source->AttachWindow(plat::sim::AppWindow().Get(), &attached), S_OK);
    EXPECT_EQ(counts(), std::make_pair(keyDown + 1, keyUp + 1)) << "the key-down handler was replaced by its token";

    plat::sim::SetFault("CoreWindow.remove_KeyDown", E_ACCESSDENIED);
    EXPECT_EQ(source->AttachWindow(nullptr, &attached), E_ACCESSDENIED);
    // Detaching stops at the first failure: the key-up handler isn't removed either, and the
    // source still counts as attached, so the call can simply be repeated.
    EXPECT_EQ(counts(), std::make_pair(keyDown + 1, keyUp + 1));
    ASSERT_EQ(base->get_IsAttached(&attached), S_OK);
    EXPECT_TRUE(attached);
    ASSERT_EQ(source->AttachWindow(nullptr, &attached), S_OK);
    EXPECT_EQ(counts(), std::make_pair(keyDown, keyUp));
}

TEST_F(KeyboardTest, CommandArgumentsThatCannotBeMadeFailTheKeyEvent) {
    // Points the argument class at a library that doesn't exist, so creating the arguments fails
    // inside the key handler.
    ASSERT_EQ(RoRegisterActivatableClass(u"Velnar.Engine.VNInputEventArgs", "libVelnar.Missing.so"), S_OK);
    auto outcome = plat::sim::PressKey(VK::Escape);
    // Restored right after the key event and before the checks, because the second half of this
    // test, and other tests in the process, need the class.
    ASSERT_EQ(RoRegisterActivatableClass(u"Velnar.Engine.VNInputEventArgs", "libVelnar.Engine.WindowsPhone.so"), S_OK);
    EXPECT_EQ(outcome.result, E_MOD_NOT_FOUND);
    EXPECT_FALSE(outcome.handled);
    EXPECT_TRUE(TakeCommands().empty());

    // The handler left early with an error; a lock still held from then would stop this key event
    // from being processed.
    EXPECT_TRUE(plat::sim::PressKey(VK::W).handled) << "the state lock was released";
    EXPECT_EQ(Button(4), 1);
    plat::sim::ReleaseKey(VK::Escape);
    plat::sim::PressKey(VK::Escape);
    EXPECT_EQ(TakeCommands(), std::vector<IC>{IC::Home});
}

TEST(VNInputKeyboard, InstanceIsOneProcessWideKeyboard) {
    ComPtr<IVNInputKeyboardStatics> statics;
    ASSERT_EQ(GetFactory(u"Velnar.Inputs.VNInputKeyboard", statics), S_OK);
    EXPECT_EQ(ClassName(statics.Get()), u"Velnar.Inputs.__VNInputKeyboardActivationFactory");
    ComPtr<IVNInputKeyboardPublicNonVirtuals> first, second;
    ASSERT_EQ(statics->get_Instance(first.Put()), S_OK);
    ASSERT_EQ(statics->get_Instance(second.Put()), S_OK);
    EXPECT_EQ(first, second);
    auto activated = Activate<IVNInputKeyboardPublicNonVirtuals>(u"Velnar.Inputs.VNInputKeyboard");
    // The shared instance comes from the statics only. Activating the class by name makes a
    // separate keyboard with its own state.
    EXPECT_FALSE(plat::SameObject(first.Get(), activated.Get()));
    EXPECT_TRUE(first.TryAs<IVNInputSource>());
    EXPECT_EQ(statics->get_Instance(nullptr), E_POINTER);
}

}  // namespace
