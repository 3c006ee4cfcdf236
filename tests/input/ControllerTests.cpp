// The composite controller over the process-wide keyboard and pad: the broadcasts, the
// merged query, the light gun as device 4, InputMode reaching the children, and their
// commands raised again with the child as sender.
#include "PadTestSupport.h"

#include <atomic>
#include <climits>
#include <thread>

namespace {

using namespace test;

constexpr char16_t kController[] = u"Velnar.Inputs.VNInputController";

// Fetches the instance that a class shares through its statics interface, in contrast to Activate,
// which makes a new one. S names the type get_Instance hands out, and the result is then queried
// for I, the interface the caller wants.
template <class I, class S>
ComPtr<I> InstanceOf(std::u16string_view className) {
    ComPtr<S> statics;
    EXPECT_EQ(GetFactory(className, statics), S_OK);
    ComPtr<typename S::InstanceType> instance;
    EXPECT_EQ(statics->get_Instance(instance.Put()), S_OK);
    return instance.template As<I>();
}

// The process-wide children, attached through a controller, with the pad laid out on a
// portrait 480 x 800 area.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller = Activate<IVNInputSource>(kController);
        ASSERT_TRUE(controller);
        keyboard = InstanceOf<IVNInputSource, IVNInputKeyboardStatics>(u"Velnar.Inputs.VNInputKeyboard");
        padSource = InstanceOf<IVNInputSource, IVNInputTouchpadStatics>(kTouchpad);
        pad = padSource.As<IVNInputTouchpadPublicNonVirtuals>();
        context = rt::Make<TestRendererContext>();
        context->SetDirect2D(canvas.factory.Get(), canvas.context.Get());
        auto overlay = pad.As<IVNVideoRenderer>();
        // The pad gets its renderer context before it is asked for size-dependent resources, and
        // the window is attached last, once the pad is laid out and the collector is listening.
        ASSERT_EQ(overlay->SetRendererContext(context.Get()), S_OK);
        ASSERT_EQ(overlay->CreateSizeDependentResources(), S_OK);
        commands.Attach(controller.Get());
        bool attached = false;
        ASSERT_EQ(controller->AttachWindow(plat::sim::AppWindow().Get(), &attached), S_OK);
        ASSERT_TRUE(attached);
    }
    // The keyboard and pad outlive the test, so whatever a test may have left on them is put back:
    // held keys, pointers, the window, the input mode and the light gun settings. The controller
    // is closed last because the calls before it go through the controller. Their results are
    // ignored, since a test may have closed it already.
    void TearDown() override {
        for (VK key : {VK::K, VK::F3}) plat::sim::ReleaseKey(key);
        plat::sim::SendPointer(PointerAction::Released, 1, {0, 0});
        plat::sim::SendPointer(PointerAction::Released, 2, {0, 0});
        bool attached = false;
        controller->AttachWindow(nullptr, &attached);
        controller->put_InputMode(0);
        controller->ResetState();
        pad->put_LightGunMode(false);
        // LightGunIsDeviceFour replaces this rectangle with a huge one, and the pad would carry
        // that into later tests.
        pad->put_ScreenRect({0, 0, 256, 232});
        pad.As<IVNVideoRenderer>()->SetRendererContext(nullptr);
        controller.As<plat::IClosable>()->Close();
    }

    // Starting from -1 exposes a call that returns S_OK without writing the state; starting from 0
    // would pass for a released button. The index is fixed at 0.
    int16_t Query(IVNInputSource* s, int32_t port, int32_t device, int32_t id) {
        int16_t state = -1;
        EXPECT_EQ(s->GetInputState(port, device, 0, id, &state), S_OK);
        return state;
    }

    // Declared ahead of the context that is given its factory and device context. Members are
    // destroyed in reverse order, so the canvas goes after the context.
    Canvas canvas{480, 800};
    ComPtr<TestRendererContext> context;
    ComPtr<IVNInputSource> controller;
    ComPtr<IVNInputSource> keyboard;
    ComPtr<IVNInputSource> padSource;
    ComPtr<IVNInputTouchpadPublicNonVirtuals> pad;
    CommandCollector commands;
};

TEST(VNInputController, ClassShape) {
    ComPtr<plat::IActivationFactory> factory;
    ASSERT_EQ(GetFactory(kController, factory), S_OK);
    EXPECT_EQ(ClassName(factory.Get()), u"Velnar.Inputs.__VNInputControllerActivationFactory");
    auto one = InstanceOf<IVNInputSource, IVNInputControllerStatics>(kController);
    auto two = InstanceOf<IVNInputSource, IVNInputControllerStatics>(kController);
    // Two trips through the statics must end at the same object, while activation further down
    // must produce a different one.
    EXPECT_EQ(one, two);
    auto made = Activate<IVNInputControllerPublicNonVirtuals>(kController);
    ASSERT_TRUE(made);
    EXPECT_NE(made.As<IVNInputSource>(), one);
    EXPECT_TRUE(made.TryAs<IVNInputSourcePublicNonVirtuals>());
    EXPECT_EQ(ClassName(made.Get()), kController);
    made.As<plat::IClosable>()->Close();

    // The record class: made empty by its factory.
    auto info = Activate<IPointerInfoPublicNonVirtuals>(u"Velnar.Inputs.PointerInfo");
    ASSERT_TRUE(info);
    // The 9s are there to be overwritten: the zeros expected below can then only come from the
    // getters.
    uint32_t id = 9;
    int32_t region = 9;
    ASSERT_EQ(info->get_PointerId(&id), S_OK);
    ASSERT_EQ(info->get_RegionIndex(&region), S_OK);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(region, 0);
    ASSERT_EQ(info->put_PointerId(7), S_OK);
    // A negative value has to survive the round trip, as the region index is signed while the
    // pointer id is not.
    ASSERT_EQ(info->put_RegionIndex(-1), S_OK);
    ASSERT_EQ(info->get_PointerId(&id), S_OK);
    ASSERT_EQ(info->get_RegionIndex(&region), S_OK);
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(region, -1);
    EXPECT_EQ(info->get_PointerId(nullptr), E_POINTER);
    EXPECT_FALSE(info.TryAs<plat::IClosable>());
    ComPtr<plat::IActivationFactory> infoFactory;
    ASSERT_EQ(GetFactory(u"Velnar.Inputs.PointerInfo", infoFactory), S_OK);
    EXPECT_EQ(ClassName(infoFactory.Get()), u"Velnar.Inputs.__PointerInfoActivationFactory");
}

TEST_F(ControllerTest, MergesTheChildrensButtons) {
    bool attached = false;
    // SetUp attached only the controller, so an attached child shows that the broadcast arrived.
    for (IVNInputSource* child : {keyboard.Get(), padSource.Get()}) {
        ASSERT_EQ(ComPtr<IVNInputSource>(child).As<IVNInputSourcePublicNonVirtuals>()->get_IsAttached(&attached), S_OK);
        EXPECT_TRUE(attached);
    }
    ASSERT_EQ(controller.As<IVNInputSourcePublicNonVirtuals>()->get_IsAttached(&attached), S_OK);
    EXPECT_TRUE(attached);

    const int32_t a = static_cast<int32_t>(GB::JOYPAD_A), up = static_cast<int32_t>(GB::JOYPAD_UP);
    ASSERT_TRUE(plat::sim::PressKey(VK::K).handled);  // Letters: port 0 JOYPAD_A
    EXPECT_EQ(Query(controller.Get(), 0, 1, a), 1) << "the keyboard's alone";
    EXPECT_EQ(Query(padSource.Get(), 0, 1, a), 0);
    // The pad's hit test runs in the controller's frames.
    plat::sim::SendPointer(PointerAction::Pressed, 1, {435, 720});
    // Pointer 1 holds the pad's A and pointer 2 its Up. With K also down, A has two sources and Up
    // just one, which is what the queries below tell apart.
    plat::sim::SendPointer(PointerAction::Pressed, 2, {85, 610});
    ASSERT_EQ(controller->UpdateFrame(), S_OK);
    ASSERT_EQ(controller->UpdateFrame(), S_OK);
    EXPECT_EQ(Query(controller.Get(), 0, 1, a), 1) << "both";
    EXPECT_EQ(Query(controller.Get(), 0, 1, up), 1) << "the pad's alone";
    EXPECT_EQ(Query(controller.Get(), 1, 1, up), 0);
    // The merged button stays down as long as either child holds it, so letting go of K alone must
    // not clear A.
    plat::sim::ReleaseKey(VK::K);
    EXPECT_EQ(Query(controller.Get(), 0, 1, a), 1) << "the pad's still";
    plat::sim::SendPointer(PointerAction::Released, 1, {435, 720});
    ASSERT_EQ(controller->UpdateFrame(), S_OK);
    EXPECT_EQ(Query(controller.Get(), 0, 1, a), 0);

    // Reset and detach reach both children; the controller's own block stays untouched.
    ASSERT_EQ(controller->ResetState(), S_OK);
    // Pointer 2 was never lifted, so Up was still held before the reset. The zero therefore comes
    // from ResetState reaching the pad and not from a release.
    EXPECT_EQ(Query(controller.Get(), 0, 1, up), 0);
    ASSERT_EQ(controller->AttachWindow(nullptr, &attached), S_OK);
    for (IVNInputSource* child : {keyboard.Get(), padSource.Get()}) {
        ASSERT_EQ(ComPtr<IVNInputSource>(child).As<IVNInputSourcePublicNonVirtuals>()->get_IsAttached(&attached), S_OK);
        EXPECT_FALSE(attached);
    }
}

TEST_F(ControllerTest, LightGunIsDeviceFour) {
    // The shot at (356, 282) lies 256 of 512 across and 232 of 464 down, the middle of the video
    // rectangle. On a 256 x 232 screen rectangle that gives 128 and 116.
    context->SetVideoRect({100, 50, 512, 464});
    ASSERT_EQ(pad->put_LightGunMode(true), S_OK);
    plat::sim::SendPointer(PointerAction::Pressed, 1, {356, 282});
    struct Case {
        int32_t port, index, id;
        int16_t expected;
    };
    // Ids 0, 1 and 2 answer with x, y and the trigger; the other two ids tried, 5 and -1, read as
    // 0 with S_OK. The case with port 1 and index 9 expects the same x as port 0, so neither
    // argument selects a different gun.
    const Case cases[] = {{0, 0, 0, 128}, {1, 9, 0, 128}, {0, 0, 1, 116}, {0, 0, 2, 1}, {0, 0, 5, 0}, {0, 0, -1, 0}};
    for (const Case& c : cases) {
        int16_t state = -1;
        ASSERT_EQ(controller->GetInputState(c.port, kDeviceLightGun, c.index, c.id, &state), S_OK);
        EXPECT_EQ(state, c.expected) << c.port << "/" << c.index << "/" << c.id;
    }
    // The trigger must drop with the release itself, as no UpdateFrame runs in between.
    plat::sim::SendPointer(PointerAction::Released, 1, {356, 282});
    EXPECT_EQ(Query(controller.Get(), 0, kDeviceLightGun, 2), 0);

    // Narrowed to 16 bits: 70000 reads as 4464; saturated values keep their low bits.
    ASSERT_EQ(pad->put_ScreenRect({0, 0, 70000 * 2, 1e30f}), S_OK);
    plat::sim::SendPointer(PointerAction::Pressed, 1, {356, 282});
    EXPECT_EQ(Query(controller.Get(), 0, kDeviceLightGun, 0), 4464);
    EXPECT_EQ(Query(controller.Get(), 0, kDeviceLightGun, 1), static_cast<int16_t>(INT32_MAX & 0xFFFF));
}

TEST_F(ControllerTest, InputModeReachesTheChildrenOtherSettingsDoNot) {
    ASSERT_EQ(controller->put_InputMode(1), S_OK);
    int32_t value = -1;
    for (IVNInputSource* child : {keyboard.Get(), padSource.Get()}) {
        ASSERT_EQ(child->get_InputMode(&value), S_OK);
        EXPECT_EQ(value, 1);
    }
    // The 6 differs from the 2 that the children are expected to keep, so a forwarded turbo period
    // would show up. The same goes for false against their enabled state.
    ASSERT_EQ(controller->put_TurboPeriod(6), S_OK);
    ASSERT_EQ(controller.As<IVNInputSourcePublicNonVirtuals>()->put_IsEnabled(false), S_OK);
    for (IVNInputSource* child : {keyboard.Get(), padSource.Get()}) {
        ASSERT_EQ(child->get_TurboPeriod(&value), S_OK);
        EXPECT_EQ(value, 2);
        bool enabled = false;
        ASSERT_EQ(ComPtr<IVNInputSource>(child).As<IVNInputSourcePublicNonVirtuals>()->get_IsEnabled(&enabled), S_OK);
        EXPECT_TRUE(enabled);
    }
    // The controller's own IsEnabled does not stop the children's frames.
    plat::sim::SendPointer(PointerAction::Pressed, 2, {85, 610});
    ASSERT_EQ(controller->UpdateFrame(), S_OK);
    ASSERT_EQ(controller->UpdateFrame(), S_OK);
    EXPECT_EQ(Query(controller.Get(), 0, 1, static_cast<int32_t>(GB::JOYPAD_UP)), 1);
    controller.As<IVNInputSourcePublicNonVirtuals>()->put_IsEnabled(true);
}

TEST_F(ControllerTest, CommandsComeWithTheChildAsSender) {
    // The key press alone raises the command; no UpdateFrame is needed for it to reach the
    // collector.
    ASSERT_TRUE(plat::sim::PressKey(VK::F3).handled);
    auto raised = commands.TakeRaised();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].command, IC::QuickSave);
    EXPECT_EQ(raised[0].sender, keyboard);

    // A second controller over the same children raises them too.
    auto second = Activate<IVNInputSource>(kController);
    CommandCollector more;
    more.Attach(second.Get());
    // Two fingers go down 50 apart and the second moves until they are 200 apart, which raises a
    // single QuickLoad. Both controllers listen to the same pad, so each collector must receive it
    // exactly once.
    plat::sim::SendPointer(PointerAction::Pressed, 1, {100, 300});
    plat::sim::SendPointer(PointerAction::Pressed, 2, {150, 300});
    plat::sim::SendPointer(PointerAction::Moved, 2, {300, 300});
    plat::sim::SendPointer(PointerAction::Released, 1, {100, 300});
    plat::sim::SendPointer(PointerAction::Released, 2, {300, 300});
    raised = commands.TakeRaised();
    auto alsoRaised = more.TakeRaised();
    ASSERT_EQ(raised.size(), 1u);
    ASSERT_EQ(alsoRaised.size(), 1u);
    EXPECT_EQ(raised[0].command, IC::QuickLoad);
    // The sender is the pad and not the controller that passed the command on, so a handler can
    // tell which child it came from.
    EXPECT_EQ(raised[0].sender, padSource);
    EXPECT_EQ(raised[0].args, alsoRaised[0].args) << "the child's arguments, unchanged";

    // A controller gone: its handlers are dropped at the children's next raise.
    second.As<plat::IClosable>()->Close();
    second = nullptr;
    // F3 has been down since the start of the test. Releasing it makes the next press a new one
    // instead of a repeat of a held key.
    plat::sim::ReleaseKey(VK::F3);
    ASSERT_TRUE(plat::sim::PressKey(VK::F3).handled);
    // Closing the second controller must not disturb the first, which still gets exactly one
    // QuickSave.
    EXPECT_EQ(commands.TakeCommands(), std::vector<IC>{IC::QuickSave});
    EXPECT_TRUE(more.TakeRaised().empty());
}

// Close ends the controller's own calls but not the shared children, which the test goes on using
// through its own pointers.
TEST_F(ControllerTest, ClosedControllerRefusesAndLeavesTheChildren) {
    ASSERT_EQ(controller.As<plat::IClosable>()->Close(), S_OK);
    int16_t state = 0;
    bool attached = false;
    EXPECT_EQ(controller->GetInputState(0, 4, 0, 0, &state), RO_E_CLOSED);
    EXPECT_EQ(controller->UpdateFrame(), RO_E_CLOSED);
    EXPECT_EQ(controller->AttachWindow(nullptr, &attached), RO_E_CLOSED);
    EXPECT_EQ(padSource->UpdateFrame(), S_OK) << "the children live on";
    // The closed controller refuses AttachWindow, in TearDown too, so the children have to be
    // detached directly or they would stay attached for the next test.
    padSource->AttachWindow(nullptr, &attached);
    keyboard->AttachWindow(nullptr, &attached);
}

// Close on one thread while another queries: a member that passed its closed check still
// finds the children (run under TSan and ASan to see the race).
TEST(VNInputController, CloseWhileAnotherThreadQueries) {
    // Whether Close falls inside a call depends on timing, so the attempt is repeated, each round
    // with a new controller because a closed one keeps refusing.
    for (int round = 0; round < 50; ++round) {
        auto controller = Activate<IVNInputSource>(kController);
        ASSERT_TRUE(controller);
        std::atomic<bool> started{false};
        std::atomic<int> unexpected{0};
        std::thread reader([&] {
            // Close can fall between the two calls, giving S_OK for the query and RO_E_CLOSED for
            // the update. The loop then goes round again and ends only when both are refused in
            // the same pass.
            for (bool closed = false; !closed;) {
                int16_t state = 0;
                const HRESULT query = controller->GetInputState(0, 4, 0, 0, &state);
                const HRESULT update = controller->UpdateFrame();
                // Set after a complete pass, so the main thread closes the controller only once
                // the reader is already making calls.
                started = true;
                for (HRESULT hr : {query, update})
                    if (hr != S_OK && hr != RO_E_CLOSED) ++unexpected;
                closed = query == RO_E_CLOSED && update == RO_E_CLOSED;
            }
        });
        while (!started) std::this_thread::yield();
        ASSERT_EQ(controller.As<plat::IClosable>()->Close(), S_OK);
        // The join comes before the count is read, so the reader has finished adding to it, and
        // before the controller and the atomics it uses by reference go out of scope.
        reader.join();
        EXPECT_EQ(unexpected, 0) << "round " << round;
    }
}

}  // namespace
