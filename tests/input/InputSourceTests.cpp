// The input-source base, seen through its first derived source: construction, the
// query, turbo, enabling, ButtonIds, attachment, CommandRaised, Close and destruction
// while window events are still arriving.
#include "InputTestSupport.h"

#include <platform/Xaml.h>

#include <climits>
#include <numeric>

namespace {

using namespace test;

// The base class refuses activation, so the tests here reach its behaviour through this derived
// class.
constexpr char16_t kKeyboard[] = u"Velnar.Inputs.VNInputKeyboard";

template <class T>
ComPtr<plat::IVector<T>> VectorFrom(const std::vector<T>& items) {
    // Copies a list built at run time, which VectorOf cannot take because it needs an initializer
    // list.
    return rt::Make<rt::Vector<T>>(rt::StoredVector<T>(items.begin(), items.end()));
}

TEST(VNInputSource, RefusesActivation) {
    ComPtr<plat::IActivationFactory> factory;
    // Finding the factory succeeds although the class cannot be activated: the factory also
    // answers for the protected factory interface, and only ActivateInstance is refused.
    ASSERT_EQ(GetFactory(u"Velnar.Inputs.VNInputSource", factory), S_OK);
    EXPECT_EQ(ClassName(factory.Get()), u"Velnar.Inputs.__VNInputSourceActivationFactory");
    EXPECT_TRUE(factory.TryAs<IVNInputSourceProtectedFactory>());
    ComPtr<IInspectable> object;
    EXPECT_EQ(factory->ActivateInstance(object.Put()), E_NOTIMPL);
    EXPECT_FALSE(object);
}

TEST(VNInputSource, ConstructionFailsWithoutTheEngineOrItsComposedBase) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> restore;
        HRESULT expected;
    };
    // The first case points the timer class at a library that cannot be loaded, and the second
    // makes creation of the composed DependencyObject fail. In both, the activation has to return
    // the very code of the step that failed.
    const Case cases[] = {
        {"engine component missing",
         [] { RoRegisterActivatableClass(u"Velnar.Engine.VNTimer", "libVelnar.Missing.so"); },
         [] { RoRegisterActivatableClass(u"Velnar.Engine.VNTimer", "libVelnar.Engine.WindowsPhone.so"); },
         E_MOD_NOT_FOUND},
        {"dependency object refused", [] { plat::sim::SetFault("DependencyObject.CreateInstance", E_ACCESSDENIED); },
         [] { plat::sim::ClearFaults(); }, E_ACCESSDENIED},
    };
    // The factory is fetched once, before anything is broken, so the failures below come from
    // constructing the object and not from looking up its class.
    ComPtr<plat::IActivationFactory> factory;
    ASSERT_EQ(GetFactory(kKeyboard, factory), S_OK);
    for (const Case& c : cases) {
        // Only EXPECTs stand between arrange and restore. An ASSERT would return early on failure
        // and leave the broken registration or the fault in place for later tests.
        c.arrange();
        ComPtr<IInspectable> object;
        EXPECT_EQ(factory->ActivateInstance(object.Put()), c.expected) << c.what;
        EXPECT_FALSE(object) << c.what;
        c.restore();
        // The same factory must work again after the restore, which shows that a failed
        // construction leaves nothing behind in it.
        EXPECT_EQ(factory->ActivateInstance(object.Put()), S_OK) << c.what << ", restored";
    }
}

TEST(VNInputSource, NewSourceDefaults) {
    auto base = Activate<IVNInputSourcePublicNonVirtuals>(kKeyboard);
    ASSERT_TRUE(base);
    auto source = base.As<IVNInputSource>();
    // Each variable starts at a value other than the expected default, so a getter that returns
    // S_OK without writing its result is caught.
    bool enabled = false, attached = true;
    int32_t period = 0, mode = -1, rotation = -1;
    ASSERT_EQ(base->get_IsEnabled(&enabled), S_OK);
    ASSERT_EQ(base->get_IsAttached(&attached), S_OK);
    ASSERT_EQ(base->get_Rotation(&rotation), S_OK);
    ASSERT_EQ(source->get_TurboPeriod(&period), S_OK);
    ASSERT_EQ(source->get_InputMode(&mode), S_OK);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(attached);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(period, 2);
    EXPECT_EQ(mode, 0);

    ComPtr<plat::IVector<GB>> ids, again;
    ASSERT_EQ(base->get_ButtonIds(ids.Put()), S_OK);
    ASSERT_EQ(base->get_ButtonIds(again.Put()), S_OK);
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids, again) << "the source's own vector every time";
    uint32_t size = 9;
    ASSERT_EQ(ids->get_Size(&size), S_OK);
    EXPECT_EQ(size, 0u);

    EXPECT_TRUE(base.TryAs<IVNInputSourceProtectedVirtuals>());
    EXPECT_TRUE(base.TryAs<plat::IClosable>());
    auto composed = base.TryAs<plat::IDependencyObject>();
    ASSERT_TRUE(composed) << "answered by the composed DependencyObject";
    ComPtr<plat::ICoreDispatcher> dispatcher;
    ASSERT_EQ(composed->get_Dispatcher(dispatcher.Put()), S_OK);
    EXPECT_TRUE(dispatcher);
    // The object reports the name of the derived class, not that of the base or of the composed
    // DependencyObject.
    EXPECT_EQ(ClassName(base.Get()), kKeyboard);

    // Covers both ports, two ordinary devices, the raw keys and the light gun, each with ids 0 to
    // 19, so no kind of query finds a stray value in a new source.
    for (int32_t port = 0; port < kPorts; ++port)
        for (int32_t device : {0, 1, kDeviceRawKeys, kDeviceLightGun})
            for (int32_t id = 0; id < kButtonSlotsPerPort; ++id) {
                int16_t state = -1;
                ASSERT_EQ(source->GetInputState(port, device, 0, id, &state), S_OK);
                EXPECT_EQ(state, 0) << port << "/" << device << "/" << id;
            }
}

// W is port 0 JOYPAD_UP, Up port 1 JOYPAD_UP, Z port 1 JOYPAD_B (flat slot 20), Space raw
// key slot 32: every query that names another slot, or none, must read 0.
TEST_F(KeyboardTest, QueryReadsOneSlotAndNothingOutsideTheBlock) {
    ASSERT_EQ(keyboard->SetRawKeyMap(RawKeyMapOf({{VNKeyboardKeys::Space, VK::Space}}).Get()), S_OK);
    ASSERT_EQ(keyboard->put_RawKeyMode(true), S_OK);
    // Each press must be reported as handled, which shows that the key was mapped. Otherwise the
    // zeros expected below could come from keys that never set a slot.
    for (VK key : {VK::W, VK::Up, VK::Z, VK::Space}) ASSERT_TRUE(plat::sim::PressKey(key).handled);

    struct Case {
        const char* what;
        int32_t port, device, index, id;
        int16_t expected;
    };
    // A flat slot is port * 20 + id, and the cases out of range are chosen to land on pressed
    // slots if the parts are not checked one by one. Port 0 with id 20 gives slot 20, which Z
    // holds; port 1 with id -16 gives 20 - 16 = 4, which W holds. Both would then read 1.
    const Case cases[] = {
        {"button of port 0", 0, 1, 0, 4, 1},
        {"index is not used", 0, 1, 99, 4, 1},
        {"any other device reads buttons", 0, 7, 0, 4, 1},
        {"device 4 on a single source", 0, 4, 0, 4, 1},
        {"button of port 1", 1, 1, 0, 4, 1},
        {"port 1, id 0", 1, 1, 0, 0, 1},
        {"raw key slot, port not used", 1, kDeviceRawKeys, 9, 32, 1},
        {"raw key slot not set", 0, kDeviceRawKeys, 0, 33, 0},
        {"id 20 is not port 1's id 0", 0, 1, 0, 20, 0},
        {"port 1 with id -16 is not slot 4", 1, 1, 0, -16, 0},
        {"id -1", 0, 1, 0, -1, 0},
        {"port 1, id 20", 1, 1, 0, 20, 0},
        {"port 2", 2, 1, 0, 4, 0},
        {"port -1", -1, 1, 0, 4, 0},
        {"largest id", 0, 1, 0, INT32_MAX, 0},
        {"smallest port", INT32_MIN, 1, 0, 4, 0},
        {"raw key slot 500", 0, kDeviceRawKeys, 0, 500, 0},
        {"raw key slot -1", 0, kDeviceRawKeys, 0, -1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Query(c.port, c.device, c.index, c.id), c.expected) << c.what;
}

// Every turbo slot of both ports is on when ports outside the block are read. Above the
// block lie port 0's turbo phases, then port 1's, and just below it the rotation: a port
// bound one off would read 1 from them, where the answer is 0.
TEST_F(KeyboardTest, PortsOutsideTheBlockReadZeroWhileEveryTurboSlotIsOn) {
    // Two preset numbers whose turbo maps the test fills itself below, so that every slot of each
    // port gets a key of its own.
    constexpr auto kPlayer1 = static_cast<Presets>(7), kPlayer2 = static_cast<Presets>(8);
    std::vector<VK> keys1, keys2;
    std::vector<GB> ids;
    // Player 1 turbo on A to T, player 2 on the digits and then the keypad digits.
    for (int32_t id = 0; id < kButtonSlotsPerPort; ++id) {
        // Id 0 gives 0x41 (A) and id 19 gives 0x54 (T). For the second player ids 0 to 9 give 0x30
        // to 0x39, and ids 10 to 19 give 0x60 to 0x69, so no key is used twice among the 40.
        keys1.push_back(static_cast<VK>(0x41 + id));
        keys2.push_back(static_cast<VK>(id < 10 ? 0x30 + id : 0x60 + id - 10));
        ids.push_back(static_cast<GB>(id));
    }
    ASSERT_EQ(keyboard->SetTurboMapping(kPlayer1, VectorFrom(keys1).Get(), VectorFrom(ids).Get()), S_OK);
    ASSERT_EQ(keyboard->SetTurboMapping(kPlayer2, VectorFrom(keys2).Get(), VectorFrom(ids).Get()), S_OK);
    SetPresets(kPlayer1, kPlayer2);
    // The default rotation of 0 would hide a read just below the block; 1 makes it visible.
    ASSERT_EQ(base->put_Rotation(1), S_OK);
    // All keys go down before the first frame. A new turbo key restarts the held ones, so a press
    // between frames would put the slots back to their off phase.
    for (VK key : keys1) ASSERT_TRUE(plat::sim::PressKey(key).handled) << Narrow(plat::ToText(key));
    for (VK key : keys2) ASSERT_TRUE(plat::sim::PressKey(key).handled) << Narrow(plat::ToText(key));
    Frame();
    Frame();  // the default period of 2: every held slot is on from the second frame
    std::vector<int32_t> all(kPorts * kButtonSlotsPerPort);
    std::iota(all.begin(), all.end(), 0);
    // This is an ASSERT because the zeros below prove nothing unless the neighbouring memory
    // really holds ones.
    ASSERT_EQ(PressedSlots(), all) << "not every turbo slot is on";

    // Ports 2 and -1 lie next to the block. The largest and smallest values would overflow if the
    // port were multiplied by the slot count before its range is checked.
    for (int32_t port : {2, 3, -1, -2, INT32_MAX, INT32_MIN})
        for (int32_t id = 0; id < kButtonSlotsPerPort; ++id)
            EXPECT_EQ(Query(port, 1, 0, id), 0) << "port " << port << ", id " << id;
    // No frame ran since the first check, so the same slots must still be on: a query does not
    // move the turbo phase.
    EXPECT_EQ(PressedSlots(), all) << "the turbo slots left their on phase while the ports were read";
}

// U holds the turbo slot of port 0's JOYPAD_B; the frame counter starts at 0.
TEST_F(KeyboardTest, TurboPhasesFollowThePeriod) {
    struct Case {
        const char* what;
        int32_t period;
        std::vector<int16_t> expected;  // JOYPAD_B after each UpdateFrame
    };
    // The phase flips each time the count of frames reaches the period. With period 2 it flips on
    // at frame 2, off at frame 4, on at 6 and off at 8, which gives 0, 1, 1, 0, 0, 1, 1, 0. With
    // period 3 the flips come at frames 3, 6 and 9.
    const Case cases[] = {
        {"period 2: on two, off two", 2, {0, 1, 1, 0, 0, 1, 1, 0}},
        {"period 3", 3, {0, 0, 1, 1, 1, 0, 0, 0, 1}},
        {"period 1 toggles every frame", 1, {1, 0, 1, 0, 1}},
        {"period 0 as 1", 0, {1, 0, 1, 0}},
        {"negative period as 1", -5, {1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        // The key is still held from the previous case, and pressing a held key again would not
        // count as a new press. Releasing it and resetting the state lets each expected list be
        // counted from its own first frame.
        plat::sim::ReleaseKey(VK::U);
        ASSERT_EQ(source->ResetState(), S_OK);
        ASSERT_EQ(source->put_TurboPeriod(c.period), S_OK);
        ASSERT_TRUE(plat::sim::PressKey(VK::U).handled) << c.what;
        // A turbo key only marks its slot as held; the slot first reads pressed when a frame flips
        // the phase.
        EXPECT_EQ(Button(0), 0) << c.what << ": the key alone presses nothing";
        std::vector<int16_t> seen;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            Frame();
            seen.push_back(Button(0));
        }
        EXPECT_EQ(seen, c.expected) << c.what;
    }
}

TEST_F(KeyboardTest, ANewTurboKeyRestartsEveryHeldSlot) {
    plat::sim::PressKey(VK::U);
    std::vector<std::vector<int32_t>> frames;
    auto frame = [&] {
        Frame();
        frames.push_back(PressedSlots());
    };
    frame(), frame(), frame();  // U: 0, 1, 1
    plat::sim::PressKey(VK::I);
    frame(), frame(), frame();  // both on again at once, then off together
    EXPECT_EQ(frames, (std::vector<std::vector<int32_t>>{{}, {0}, {0}, {0, 8}, {0, 8}, {}}));

    plat::sim::ReleaseKey(VK::U);
    frames.clear();
    // Taken without a frame, so it shows what the release itself did.
    frames.push_back(PressedSlots());  // cleared at once, before any frame
    frame(), frame();
    plat::sim::RepeatKey(VK::I);  // an auto-repeat restarts nothing
    frame(), frame();
    // The five entries are the moment after the release, then frames 7 to 10: off, on at 8, still
    // on at 9, off at 10.
    EXPECT_EQ(frames, (std::vector<std::vector<int32_t>>{{}, {}, {8}, {8}, {}}));
}

TEST_F(KeyboardTest, ATurboKeyPressedLateSwitchesOnAtTheNextFrame) {
    // The count goes on while no turbo key is held, so it is far past the period at the press and
    // the very next frame flips the slot on. A count that wrapped at 2, or began again at the
    // press, would stand at 1 after that frame and read 0.
    for (int i = 0; i < 100; ++i) Frame();
    plat::sim::PressKey(VK::U);
    Frame();
    EXPECT_EQ(Button(0), 1);
}

TEST_F(KeyboardTest, DisabledSourceClearsItsStateEachFrame) {
    plat::sim::PressKey(VK::W);
    // Disabling does not touch the state itself. It is UpdateFrame that clears it, so a host that
    // stops calling UpdateFrame would go on reading the old state.
    ASSERT_EQ(base->put_IsEnabled(false), S_OK);
    EXPECT_EQ(Button(4), 1) << "until the next frame";
    Frame();
    EXPECT_EQ(Button(4), 0);

    // The key handlers do not look at the enabled flag: a press still sets its slot and lasts
    // until the next frame clears it, and a command key still raises.
    EXPECT_TRUE(plat::sim::PressKey(VK::K).handled) << "the keys still write";
    EXPECT_EQ(Button(8), 1);
    EXPECT_TRUE(plat::sim::PressKey(VK::Escape).handled);
    EXPECT_EQ(TakeCommands(), std::vector<IC>{IC::Home}) << "and still raise";
    plat::sim::PressKey(VK::U);
    Frame();
    EXPECT_TRUE(PressedSlots().empty());

    ASSERT_EQ(base->put_IsEnabled(true), S_OK);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_TRUE(PressedSlots().empty()) << "the held turbo slot went with the reset";
}

TEST(VNInputSource, ButtonIdsCopiesIntoTheSourcesOwnVector) {
    auto base = Activate<IVNInputSourcePublicNonVirtuals>(kKeyboard);
    ASSERT_TRUE(base);
    ComPtr<plat::IVector<GB>> own;
    ASSERT_EQ(base->get_ButtonIds(own.Put()), S_OK);
    // Fetches the vector anew on each call and compares it with the first one, so a setter that
    // swapped in another vector would fail here even if its contents were right.
    auto contents = [&] {
        std::vector<GB> items;
        ComPtr<plat::IVector<GB>> now;
        EXPECT_EQ(base->get_ButtonIds(now.Put()), S_OK);
        EXPECT_EQ(now, own);
        uint32_t size = 0;
        now->get_Size(&size);
        for (uint32_t i = 0; i < size; ++i) {
            GB id{};
            now->GetAt(i, &id);
            items.push_back(id);
        }
        return items;
    };

    auto given = VectorOf({GB::JOYPAD_LEFT, GB::JOYPAD_RIGHT});
    ASSERT_EQ(base->put_ButtonIds(given.Get()), S_OK);
    EXPECT_EQ(contents(), (std::vector<GB>{GB::JOYPAD_LEFT, GB::JOYPAD_RIGHT}));
    ASSERT_EQ(given->Append(GB::JOYPAD_A), S_OK);
    EXPECT_EQ(contents().size(), 2u) << "the argument is not kept";

    // Source and target are the same vector here. Clearing the target before reading the source
    // would leave it empty.
    ASSERT_EQ(base->put_ButtonIds(own.Get()), S_OK);
    EXPECT_EQ(contents().size(), 2u) << "its own vector given back changes nothing";

    // Null is accepted and means an empty list, not an error.
    ASSERT_EQ(base->put_ButtonIds(nullptr), S_OK);
    EXPECT_TRUE(contents().empty());
}

TEST(VNInputSource, IsAttachedUsesTheCallingThreadsWindow) {
    auto base = Activate<IVNInputSourcePublicNonVirtuals>(kKeyboard);
    ASSERT_TRUE(base);
    // Handler counts are compared with this starting value, so the test does not depend on what
    // else is registered on the window.
    const int keyDown = plat::sim::WindowHandlerCount("KeyDown");
    auto attached = [&] {
        bool value = false;
        EXPECT_EQ(base->get_IsAttached(&value), S_OK);
        return value;
    };

    // The call succeeds although there is nothing to attach to, so a caller has to read IsAttached
    // to learn the outcome.
    ASSERT_EQ(base->put_IsAttached(true), S_OK);
    EXPECT_FALSE(attached()) << "this thread has no core window";

    // Starts as a failure, so the test also fails if the lambda never runs on the UI thread.
    HRESULT hr = E_FAIL;
    plat::sim::RunOnUiThread([&] { hr = base->put_IsAttached(true); });
    ASSERT_EQ(hr, S_OK);
    EXPECT_TRUE(attached());
    EXPECT_EQ(plat::sim::WindowHandlerCount("KeyDown"), keyDown + 1);
    plat::sim::RunOnUiThread([&] { hr = base->put_IsAttached(true); });
    // A second registration would deliver each key press to the source twice.
    EXPECT_EQ(plat::sim::WindowHandlerCount("KeyDown"), keyDown + 1) << "already attached: nothing happens";

    // Detaching comes from the test's thread, which has no core window, so it has to work on the
    // window attached earlier and not on the caller's.
    ASSERT_EQ(base->put_IsAttached(false), S_OK);
    EXPECT_FALSE(attached());
    EXPECT_EQ(plat::sim::WindowHandlerCount("KeyDown"), keyDown);
}

TEST_F(KeyboardTest, CommandHandlersThatFail) {
    int droppedCalls = 0, laterCalls = 0;
    EventRegistrationToken token{};
    auto dropped = rt::MakeDelegate<CommandRaisedHandler>([&](IVNInputSource*, IVNInputEventArgsPublicNonVirtuals*) {
        ++droppedCalls;
        return RPC_E_DISCONNECTED;  // its target is gone
    });
    auto later = rt::MakeDelegate<CommandRaisedHandler>([&](IVNInputSource*, IVNInputEventArgsPublicNonVirtuals*) {
        ++laterCalls;
        return S_OK;
    });
    // The fixture registered its own handler in SetUp, so the order of calls is the fixture's,
    // then dropped, then later. The counts below rest on that order.
    ASSERT_EQ(source->add_CommandRaised(dropped.Get(), &token), S_OK);
    ASSERT_EQ(source->add_CommandRaised(later.Get(), &token), S_OK);

    EXPECT_EQ(plat::sim::PressKey(VK::Escape).result, S_OK);
    EXPECT_EQ(plat::sim::PressKey(VK::F1).result, S_OK);
    // On Escape, dropped runs, reports that its target is gone and is removed, and the raise goes
    // on to later. F1 then reaches only the other two, hence one call against two.
    EXPECT_EQ(droppedCalls, 1);
    EXPECT_EQ(laterCalls, 2);

    // Any other failure is not swallowed: the fixture's handler runs first, so its E_FAIL stops
    // the raise before later is called and leaves the key unhandled.
    OnCommand([](IC) { return E_FAIL; });
    auto failed = plat::sim::PressKey(VK::F2);
    EXPECT_EQ(failed.result, E_FAIL) << "returned to the window's dispatch";
    EXPECT_FALSE(failed.handled);
    EXPECT_EQ(laterCalls, 2) << "the raise ended at the failing handler";

    OnCommand(nullptr);
    EXPECT_TRUE(plat::sim::PressKey(VK::W).handled) << "the state lock was released";
    EXPECT_EQ(Button(4), 1);
}

// A CommandRaised handler runs under the keyboard's state lock: calling back into the
// keyboard from it must neither deadlock nor break the handler that raised.
TEST_F(KeyboardTest, CommandHandlerMayCallBackIntoTheKeyboard) {
    plat::sim::PressKey(VK::W);
    // Each call needs the state lock that the raising thread already holds. Returning the failure
    // codes makes them show up as the result of the key press below.
    OnCommand([this](IC) {
        if (HRESULT hr = source->UpdateFrame(); FAILED(hr)) return hr;
        if (HRESULT hr = source->ResetState(); FAILED(hr)) return hr;
        return keyboard->put_Player2Preset(Presets::NumberPad);
    });
    auto outcome = plat::sim::PressKey(VK::Escape);
    EXPECT_EQ(outcome.result, S_OK);
    EXPECT_TRUE(outcome.handled);
    EXPECT_EQ(Button(4), 0) << "reset from the handler";
    OnCommand(nullptr);
    // Lets go of W, which the simulated keyboard still holds down although the reset has cleared
    // its slot.
    plat::sim::ReleaseKey(VK::W);
    EXPECT_TRUE(plat::sim::PressKey(VK::NumberPad1).handled);
    // Slot 20 is port 1, id 0. It is set only if the preset change made inside the handler took
    // effect for later keys.
    EXPECT_EQ(PressedSlots(), std::vector<int32_t>{20});
}

TEST_F(KeyboardTest, CloseRemovesTheKeyHandlers) {
    // Taken after SetUp attached this keyboard, so the count includes its handler and must drop by
    // one on Close.
    const int keyDown = plat::sim::WindowHandlerCount("KeyDown");
    const int keyUp = plat::sim::WindowHandlerCount("KeyUp");
    auto closable = keyboard.As<plat::IClosable>();
    ASSERT_EQ(closable->Close(), S_OK);
    EXPECT_EQ(plat::sim::WindowHandlerCount("KeyDown"), keyDown - 1);
    EXPECT_EQ(plat::sim::WindowHandlerCount("KeyUp"), keyUp - 1);
    EXPECT_FALSE(plat::sim::PressKey(VK::W).handled);

    int16_t state = 0;
    bool flag = false;
    int32_t value = 0;
    // The calls run while the array is built, all of them after Close. SetButtonMapping gets null
    // vectors, and the expected result is still RO_E_CLOSED, not an argument error.
    const std::pair<const char*, HRESULT> calls[] = {
        {"GetInputState", source->GetInputState(0, 1, 0, 4, &state)},
        {"UpdateFrame", source->UpdateFrame()},
        {"ResetState", source->ResetState()},
        {"AttachWindow", source->AttachWindow(plat::sim::AppWindow().Get(), &flag)},
        {"IsAttached", base->get_IsAttached(&flag)},
        {"TurboPeriod", source->get_TurboPeriod(&value)},
        {"SetButtonMapping", keyboard->SetButtonMapping(Presets::Letters, nullptr, nullptr)},
        {"RawKeyMode", keyboard->put_RawKeyMode(true)},
    };
    for (auto& [what, hr] : calls) EXPECT_EQ(hr, RO_E_CLOSED) << what;
    // A second Close has to succeed, as the fixture's TearDown closes the keyboard once more.
    EXPECT_EQ(closable->Close(), S_OK) << "twice";
}

// Events queued for the UI thread may reach a keyboard while its last reference goes
// on another thread: they are dropped, never delivered to a destroyed object.
TEST(VNInputSource, EventsArrivingDuringDestructionAreDropped) {
    const int keyDown = plat::sim::WindowHandlerCount("KeyDown");
    // Repeating gives the release below many chances to fall at different points of the event
    // handling on the UI thread.
    for (int round = 0; round < 40; ++round) {
        auto source = Activate<IVNInputSource>(kKeyboard);
        ASSERT_TRUE(source);
        bool attached = false;
        ASSERT_EQ(source->AttachWindow(plat::sim::AppWindow().Get(), &attached), S_OK);
        // Queues 20 events without waiting for them, so some may still be pending when the
        // reference goes. W takes the plain button path and U the turbo path.
        for (int i = 0; i < 10; ++i) {
            plat::sim::PostKey(plat::sim::KeyAction::Press, i % 2 ? VK::U : VK::W);
            plat::sim::PostKey(plat::sim::KeyAction::Release, i % 2 ? VK::U : VK::W);
        }
        // Odd rounds close the source first. Even rounds drop it while still attached, so that
        // destruction alone has to take the handlers off the window.
        if (round % 2) source.As<plat::IClosable>()->Close();
        source = nullptr;
    }
    // The queue must drain before the count is read, so that every posted event has met a live,
    // closed or destroyed source by then.
    plat::sim::WaitForUiIdle();
    EXPECT_EQ(plat::sim::WindowHandlerCount("KeyDown"), keyDown);
}

}  // namespace
