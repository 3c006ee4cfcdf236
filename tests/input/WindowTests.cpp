// The platform's core window as the input sources rely on it: the window of the UI
// thread only, its dispatcher, key statuses over a press, auto-repeat and release,
// pointer events, and what a failing handler does to a dispatch; further windows, the
// application view and the gesture recognizer.
#include <TestSupport.h>

#include <platform/Activation.h>
#include <platform/ApplicationView.h>
#include <platform/CoreWindow.h>
#include <platform/GestureRecognizer.h>
#include <platform/sim/Sim.h>
#include <platform/sim/Window.h>
#include <runtime/Events.h>

#include <thread>
#include <vector>

namespace {

using namespace test;
using plat::VirtualKey;

// The test body runs off the UI thread, so the direct call answers S_OK with an empty pointer and
// the call made through RunOnUiThread gets the window. A null out pointer is the one failure here:
// E_POINTER.
TEST(CoreWindow, BelongsToTheUiThreadOnly) {
    // Starts non-null, so the empty pointer checked two lines on cannot simply be the initial
    // value.
    ComPtr<plat::ICoreWindow> here = plat::sim::AppWindow();
    EXPECT_EQ(plat::CoreWindow::GetForCurrentThread(here.Put()), S_OK);
    EXPECT_FALSE(here) << "no window on this thread";
    ComPtr<plat::ICoreWindow> onUi;
    // The lambda writes to a local by reference and the next line reads it, so this relies on
    // RunOnUiThread returning only after the lambda has run.
    plat::sim::RunOnUiThread([&] { plat::CoreWindow::GetForCurrentThread(onUi.Put()); });
    EXPECT_EQ(onUi, plat::sim::AppWindow());
    EXPECT_EQ(plat::CoreWindow::GetForCurrentThread(nullptr), E_POINTER);

    ComPtr<plat::ICoreDispatcher> dispatcher, ui;
    ASSERT_EQ(onUi->get_Dispatcher(dispatcher.Put()), S_OK);
    ASSERT_EQ(PlatGetUiDispatcher(ui.Put()), S_OK);
    EXPECT_EQ(dispatcher, ui);

    bool visible = false;
    ASSERT_EQ(onUi->get_Visible(&visible), S_OK);
    EXPECT_TRUE(visible);
    // Visibility belongs to the one application window that other tests use too, which is why it
    // is set back to true at the end.
    plat::sim::SetWindowVisible(false);
    ASSERT_EQ(onUi->get_Visible(&visible), S_OK);
    EXPECT_FALSE(visible);
    plat::sim::SetWindowVisible(true);
}

// One key event, copied out by value inside the handler so that it can be compared after the
// dispatch. The up flag comes from the event the handler was registered for, not from the status,
// so the two can be checked against each other.
struct SeenKey {
    VirtualKey key;
    plat::PhysicalKeyStatus status;
    bool up;
    bool onUiThread;
};

TEST(CoreWindow, KeyStatusesOverAPress) {
    auto window = plat::sim::AppWindow();
    // The table below expects a count of 1 and WasKeyDown false on each first press, which
    // presupposes that both keys start out up.
    for (VirtualKey key : {VirtualKey::Q, VirtualKey::E}) plat::sim::ReleaseKey(key);  // held by no earlier test
    std::vector<SeenKey> seen;
    // Makes one handler per event. The list is captured by reference because both handlers share
    // it; up has to be captured by value, since the parameter is gone by the time the handler
    // runs.
    auto record = [&](bool up) {
        return rt::MakeDelegate<plat::KeyEventHandler>([&seen, up](plat::ICoreWindow*, plat::IKeyEventArgs* args) {
            SeenKey s{};
            args->get_VirtualKey(&s.key);
            args->get_KeyStatus(&s.status);
            s.up = up;
            ComPtr<plat::ICoreWindow> current;
            plat::CoreWindow::GetForCurrentThread(current.Put());
            // A non-null window serves as the test for being on the UI thread, since other threads
            // get an empty pointer.
            s.onUiThread = current != nullptr;
            seen.push_back(s);
            // Only Q is marked as handled, so the true and false outcomes below show that each
            // send reports the flag of its own event.
            return args->put_Handled(s.key == VirtualKey::Q);
        });
    };
    EventRegistrationToken down{}, up{};
    // The delegate is a temporary that ends with this statement, so the handler lives on only
    // through the reference the window takes.
    ASSERT_EQ(window->add_KeyDown(record(false).Get(), &down), S_OK);
    ASSERT_EQ(window->add_KeyUp(record(true).Get(), &up), S_OK);

    EXPECT_TRUE(plat::sim::PressKey(VirtualKey::Q).handled);
    EXPECT_TRUE(plat::sim::RepeatKey(VirtualKey::Q).handled);
    plat::sim::RepeatKey(VirtualKey::Q);
    EXPECT_FALSE(plat::sim::PressKey(VirtualKey::E).handled);
    plat::sim::ReleaseKey(VirtualKey::Q);
    // The last release is posted rather than sent, so its event may still be pending when the call
    // returns. The wait after it has to come before the handlers are removed and the list is read,
    // or the sixth entry could be missing.
    plat::sim::PostKey(plat::sim::KeyAction::Release, VirtualKey::E);
    plat::sim::WaitForUiIdle();
    ASSERT_EQ(window->remove_KeyDown(down), S_OK);
    ASSERT_EQ(window->remove_KeyUp(up), S_OK);

    struct Expected {
        VirtualKey key;
        uint32_t repeatCount;
        bool wasDown, released;
    };
    // In order of arrival: the press of Q counts 1 with the key not down before, and the two
    // repeats count 2 and 3 with it down. E then starts its own count at 1 while Q is still held.
    // A release reports a count of 1 again, even for Q after its 3.
    const Expected expected[] = {
        {VirtualKey::Q, 1, false, false}, {VirtualKey::Q, 2, true, false}, {VirtualKey::Q, 3, true, false},
        {VirtualKey::E, 1, false, false}, {VirtualKey::Q, 1, true, true},  {VirtualKey::E, 1, true, true},
    };
    // Has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].key, expected[i].key) << i;
        EXPECT_EQ(seen[i].status.RepeatCount, expected[i].repeatCount) << i;
        EXPECT_EQ(seen[i].status.WasKeyDown, expected[i].wasDown) << i;
        EXPECT_EQ(seen[i].status.IsKeyReleased, expected[i].released) << i;
        EXPECT_EQ(seen[i].up, expected[i].released) << i << ": key-ups go to KeyUp";
        EXPECT_TRUE(seen[i].onUiThread) << i;
    }
    // With no handler left to mark it, the same press that was handled before now comes back
    // unhandled. The release after it leaves the key up for later tests.
    EXPECT_FALSE(plat::sim::PressKey(VirtualKey::Q).handled) << "removed by token";
    plat::sim::ReleaseKey(VirtualKey::Q);
}

// Runs the same check over five events by calling the add and remove methods through member
// pointers. Only one handler is registered at a time, and each round removes its own before the
// next one starts.
TEST(CoreWindow, PointerEventsCarryTheirPoint) {
    auto window = plat::sim::AppWindow();
    using Add = HRESULT (plat::ICoreWindow::*)(plat::PointerEventHandler*, EventRegistrationToken*);
    using Remove = HRESULT (plat::ICoreWindow::*)(EventRegistrationToken);
    // The event text must be the name the simulator counts handlers by; it is also the label in
    // failure messages. The action must be the one that raises the event which add and remove
    // belong to.
    struct Case {
        const char* event;
        plat::sim::PointerAction action;
        Add add;
        Remove remove;
    };
    const Case cases[] = {
        {"PointerPressed", plat::sim::PointerAction::Pressed, &plat::ICoreWindow::add_PointerPressed,
         &plat::ICoreWindow::remove_PointerPressed},
        {"PointerMoved", plat::sim::PointerAction::Moved, &plat::ICoreWindow::add_PointerMoved,
         &plat::ICoreWindow::remove_PointerMoved},
        {"PointerReleased", plat::sim::PointerAction::Released, &plat::ICoreWindow::add_PointerReleased,
         &plat::ICoreWindow::remove_PointerReleased},
        {"PointerExited", plat::sim::PointerAction::Exited, &plat::ICoreWindow::add_PointerExited,
         &plat::ICoreWindow::remove_PointerExited},
        {"PointerCaptureLost", plat::sim::PointerAction::CaptureLost, &plat::ICoreWindow::add_PointerCaptureLost,
         &plat::ICoreWindow::remove_PointerCaptureLost},
    };
    for (const Case& c : cases) {
        int calls = 0;
        uint32_t id = 0, intermediate = 0;
        plat::Point position{};
        auto handler =
            rt::MakeDelegate<plat::PointerEventHandler>([&](plat::ICoreWindow*, plat::IPointerEventArgs* args) {
                ++calls;
                ComPtr<plat::IPointerPoint> point;
                plat::ThrowIfFailed(args->get_CurrentPoint(point.Put()));
                point->get_PointerId(&id);
                point->get_Position(&position);
                ComPtr<plat::IVector<plat::IPointerPoint*>> points;
                plat::ThrowIfFailed(args->GetIntermediatePoints(points.Put()));
                points->get_Size(&intermediate);
                return args->put_Handled(true);
            });
        // Counts are compared with this starting value rather than with zero, so handlers
        // registered elsewhere do not disturb the check.
        const int before = plat::sim::WindowHandlerCount(c.event);
        EventRegistrationToken token{};
        ASSERT_EQ((window.Get()->*c.add)(handler.Get(), &token), S_OK) << c.event;
        EXPECT_EQ(plat::sim::WindowHandlerCount(c.event), before + 1) << c.event;
        // Both coordinates can be held exactly in a float, so the position can be compared for
        // equality without a tolerance.
        auto outcome = plat::sim::SendPointer(c.action, 7, {85.5f, 610.f});
        EXPECT_TRUE(outcome.handled) << c.event;
        EXPECT_EQ(calls, 1) << c.event << ": only its own event";
        EXPECT_EQ(id, 7u) << c.event;
        EXPECT_EQ(position.X, 85.5f) << c.event;
        EXPECT_EQ(position.Y, 610.f) << c.event;
        // A single send still comes with one intermediate point, not with an empty vector.
        EXPECT_EQ(intermediate, 1u) << c.event;
        ASSERT_EQ((window.Get()->*c.remove)(token), S_OK) << c.event;
        EXPECT_EQ(plat::sim::WindowHandlerCount(c.event), before) << c.event;
    }
    // An unknown name answers -1 rather than 0, so a misspelt name in the table cannot pass:
    // before would be -1, the check after adding would want 0, and the count would still be -1.
    EXPECT_EQ(plat::sim::WindowHandlerCount("NoSuchEvent"), -1);
}

// A pointer point reduced to plain values, which stay usable once the event and its objects are
// gone.
struct SeenPoint {
    uint32_t pointerId;
    plat::Point position;
};

// A pointer event's intermediate points, in the order it answers them.
std::vector<SeenPoint> IntermediatePoints(plat::IPointerEventArgs* args) {
    // The vector is requested anew on each call, which lets two handlers of one event show whether
    // they share it.
    ComPtr<plat::IVector<plat::IPointerPoint*>> points;
    plat::ThrowIfFailed(args->GetIntermediatePoints(points.Put()));
    uint32_t size = 0;
    points->get_Size(&size);
    std::vector<SeenPoint> seen;
    for (uint32_t i = 0; i < size; ++i) {
        ComPtr<plat::IPointerPoint> point;
        plat::ThrowIfFailed(points->GetAt(i, point.Put()));
        SeenPoint p{};
        point->get_PointerId(&p.pointerId);
        point->get_Position(&p.position);
        seen.push_back(p);
    }
    return seen;
}

// Each case registers two handlers for the same event and sends one path. Both must see the whole
// path reversed, and the current point must equal the path's last one.
TEST(CoreWindow, IntermediatePointsComeNewestFirst) {
    using plat::Point;
    struct Case {
        const char* what;
        plat::sim::PointerAction action;
        std::vector<Point> path;  // as the pointer went
    };
    // The path that goes back over itself has equal first and last points, so a list that dropped
    // repeated positions would hold two entries instead of three and fail the size check.
    const Case cases[] = {
        {"a move through one point", plat::sim::PointerAction::Moved, {{10, 20}}},
        {"a move through four points", plat::sim::PointerAction::Moved, {{10, 20}, {12.5f, 21}, {15, 23}, {19, 30}}},
        {"a press with a path", plat::sim::PointerAction::Pressed, {{1, 1}, {2, 2}}},
        {"a move back over itself", plat::sim::PointerAction::Moved, {{5, 5}, {6, 5}, {5, 5}}},
    };
    auto window = plat::sim::AppWindow();
    for (const Case& c : cases) {
        std::vector<SeenPoint> first, second;
        Point current{};
        // Two handlers: the first empties its vector, which the second must not notice.
        auto reader =
            rt::MakeDelegate<plat::PointerEventHandler>([&](plat::ICoreWindow*, plat::IPointerEventArgs* args) {
                // The points are copied before the vector is cleared at the end. This handler must
                // also be registered first, so that the clearing has already happened when the
                // second one reads.
                first = IntermediatePoints(args);
                ComPtr<plat::IVector<plat::IPointerPoint*>> points;
                plat::ThrowIfFailed(args->GetIntermediatePoints(points.Put()));
                ComPtr<plat::IPointerPoint> point;
                plat::ThrowIfFailed(args->get_CurrentPoint(point.Put()));
                point->get_Position(&current);
                // The result of Clear becomes the handler's own answer, so a failure to clear
                // would show in the outcome of the send.
                return points->Clear();
            });
        auto later =
            rt::MakeDelegate<plat::PointerEventHandler>([&](plat::ICoreWindow*, plat::IPointerEventArgs* args) {
                second = IntermediatePoints(args);
                return S_OK;
            });
        // Only two actions are told apart: whatever is not a press is registered for PointerMoved.
        // A case with a third action would need its own add and remove branches.
        const bool pressed = c.action == plat::sim::PointerAction::Pressed;
        EventRegistrationToken t1{}, t2{};
        ASSERT_EQ(pressed ? window->add_PointerPressed(reader.Get(), &t1) : window->add_PointerMoved(reader.Get(), &t1),
                  S_OK);
        ASSERT_EQ(pressed ? window->add_PointerPressed(later.Get(), &t2) : window->add_PointerMoved(later.Get(), &t2),
                  S_OK);
        auto outcome = plat::sim::SendPointerPath(c.action, 3, c.path);
        // Both handlers are removed before the checks, because a failing ASSERT leaves the test at
        // once and the lambdas refer to locals of this round.
        if (pressed) {
            window->remove_PointerPressed(t1);
            window->remove_PointerPressed(t2);
        } else {
            window->remove_PointerMoved(t1);
            window->remove_PointerMoved(t2);
        }
        EXPECT_EQ(outcome.result, S_OK) << c.what;
        ASSERT_EQ(first.size(), c.path.size()) << c.what;
        ASSERT_EQ(second.size(), c.path.size()) << c.what << ": a handler's change reaches no other handler";
        for (size_t i = 0; i < c.path.size(); ++i) {
            // Walks the path backwards: with four points, index 0 is compared with path[3], which
            // is {19, 30}, and index 3 with path[0], which is {10, 20}.
            const Point& expected = c.path[c.path.size() - 1 - i];
            EXPECT_EQ(first[i].position.X, expected.X) << c.what << ", point " << i;
            EXPECT_EQ(first[i].position.Y, expected.Y) << c.what << ", point " << i;
            EXPECT_EQ(first[i].pointerId, 3u) << c.what << ", point " << i;
            EXPECT_EQ(second[i].position.X, expected.X) << c.what << ", point " << i;
        }
        EXPECT_EQ(current.X, c.path.back().X) << c.what << ": the current point is the newest";
        EXPECT_EQ(current.Y, c.path.back().Y) << c.what;
    }

    int calls = 0;
    auto counting = rt::MakeDelegate<plat::PointerEventHandler>([&](plat::ICoreWindow*, plat::IPointerEventArgs*) {
        ++calls;
        return S_OK;
    });
    EventRegistrationToken token{};
    ASSERT_EQ(window->add_PointerMoved(counting.Get(), &token), S_OK);
    EXPECT_EQ(plat::sim::SendPointerPath(plat::sim::PointerAction::Moved, 3, {}).result, E_INVALIDARG);
    window->remove_PointerMoved(token);
    EXPECT_EQ(calls, 0) << "an empty path raises nothing";
}

// Handlers run in the order they were added, and the first error both stops the rest and becomes
// the result of the send. The failing handler must therefore be added first for the count to stay
// at 0.
TEST(CoreWindow, AFailingHandlerEndsTheDispatch) {
    auto window = plat::sim::AppWindow();
    int after = 0;
    auto failing =
        rt::MakeDelegate<plat::KeyEventHandler>([](plat::ICoreWindow*, plat::IKeyEventArgs*) { return E_FAIL; });
    auto later = rt::MakeDelegate<plat::KeyEventHandler>([&](plat::ICoreWindow*, plat::IKeyEventArgs*) {
        ++after;
        return S_OK;
    });
    EventRegistrationToken first{}, second{};
    ASSERT_EQ(window->add_KeyDown(failing.Get(), &first), S_OK);
    ASSERT_EQ(window->add_KeyDown(later.Get(), &second), S_OK);
    EXPECT_EQ(plat::sim::PressKey(VirtualKey::M).result, E_FAIL);
    EXPECT_EQ(after, 0);
    window->remove_KeyDown(first);
    // M has not been released since the first press. Pressing it again still raises KeyDown, and
    // with the failing handler gone the second one is reached.
    EXPECT_EQ(plat::sim::PressKey(VirtualKey::M).result, S_OK);
    EXPECT_EQ(after, 1);
    window->remove_KeyDown(second);
    plat::sim::ReleaseKey(VirtualKey::M);

    plat::sim::SetFault("CoreWindow.add_PointerMoved", E_ACCESSDENIED);
    auto handler =
        rt::MakeDelegate<plat::PointerEventHandler>([](plat::ICoreWindow*, plat::IPointerEventArgs*) { return S_OK; });
    // Starts at 1, so the 0 checked below shows that the failing registration overwrites the token
    // instead of leaving it alone.
    EventRegistrationToken token{1};
    EXPECT_EQ(window->add_PointerMoved(handler.Get(), &token), E_ACCESSDENIED);
    EXPECT_EQ(token.value, 0);
    plat::sim::ClearFaults();
}

}  // namespace

namespace {

using namespace test;
using plat::sim::PointerAction;

// A pointer point of the simulated window, as a handler receives it.
class PointerRecorder {
public:
    // Registers one handler for three events and keeps what each event carried, in order of
    // arrival. The handler captures this, so a recorder has to stay at its address until its
    // destructor has run; it must not be copied or moved.
    explicit PointerRecorder(plat::ICoreWindow* window) : window_(window) {
        auto handler =
            rt::MakeDelegate<plat::PointerEventHandler>([this](plat::ICoreWindow*, plat::IPointerEventArgs* args) {
                ComPtr<plat::IPointerPoint> point;
                plat::ThrowIfFailed(args->get_CurrentPoint(point.Put()));
                // Keeps a reference beyond the event, so a test can feed the same points to
                // several recognizers later.
                points_.push_back(point);
                ComPtr<plat::IVector<plat::IPointerPoint*>> intermediate;
                plat::ThrowIfFailed(args->GetIntermediatePoints(intermediate.Put()));
                intermediate_.push_back(intermediate);
                return S_OK;
            });
        // The order of this list fixes the order of the tokens: pressed, moved, released. The
        // destructor relies on it by index, so the two must change together.
        for (auto add : {&plat::ICoreWindow::add_PointerPressed, &plat::ICoreWindow::add_PointerMoved,
                         &plat::ICoreWindow::add_PointerReleased}) {
            EventRegistrationToken token{};
            // EXPECT rather than ASSERT, because the returning form cannot be used in a
            // constructor.
            EXPECT_EQ((window_.Get()->*add)(handler.Get(), &token), S_OK);
            tokens_.push_back(token);
        }
    }
    // Unregisters before the members are destroyed, so no later event can reach a handler whose
    // recorder is gone.
    ~PointerRecorder() {
        window_->remove_PointerPressed(tokens_[0]);
        window_->remove_PointerMoved(tokens_[1]);
        window_->remove_PointerReleased(tokens_[2]);
    }
    // Points of the UI thread's handlers; read after the sends have waited for them.
    std::vector<ComPtr<plat::IPointerPoint>> points_;
    // Filled together with points_, so the same index means the same event in both.
    std::vector<ComPtr<plat::IVector<plat::IPointerPoint*>>> intermediate_;

private:
    // An owning reference, so the window is still there for the destructor even if the caller
    // passed a temporary pointer or has let go of its own.
    ComPtr<plat::ICoreWindow> window_;
    std::vector<EventRegistrationToken> tokens_;
};

// Activates the class through its factory and asks the new object for the recognizer interface. It
// returns a value, so its checks can only be EXPECTs.
ComPtr<plat::IGestureRecognizer> NewRecognizer() {
    ComPtr<plat::IActivationFactory> factory;
    EXPECT_EQ(GetFactory(plat::kGestureRecognizerClass, factory), S_OK);
    ComPtr<IInspectable> object;
    EXPECT_EQ(factory->ActivateInstance(object.Put()), S_OK);
    return object.TryAs<plat::IGestureRecognizer>();
}

// Sends one sequence to a window once, then replays the recorded points by hand into a fresh
// recognizer per case. Indexes 0 and 1 are the presses, 2 and 3 the moves with both pointers down,
// 4 the first release, 5 the lone move and 6 the last release.
TEST(GestureRecognizer, ScaleOfTwoPointers) {
    auto window = plat::sim::NewWindow();
    PointerRecorder recorder(window.Get());
    auto send = [&](PointerAction a, uint32_t id, plat::Point p) { plat::sim::SendPointerTo(window.Get(), a, id, p); };
    send(PointerAction::Pressed, 1, {100, 100});
    send(PointerAction::Pressed, 2, {130, 140});  // 50 apart
    send(PointerAction::Moved, 2, {160, 180});    // 100 apart
    send(PointerAction::Moved, 1, {40, 20});      // 200 apart
    send(PointerAction::Released, 1, {40, 20});
    send(PointerAction::Moved, 2, {400, 400});  // alone: no longer counted
    send(PointerAction::Released, 2, {400, 400});
    ASSERT_EQ(recorder.points_.size(), 7u);

    // A completions value of 0 stands for settings without scale: the recognizer then stays
    // inactive, and the two expected figures go unchecked.
    struct Case {
        const char* what;
        plat::GestureSettings settings;
        int completions;
        float expansion, scale;
    };
    // The distance grows from 50 to 200, so the expansion is 200 - 50 = 150 and the scale 200 / 50
    // = 4. Had the lone move counted, the distance would be about 523, from {40, 20} to {400,
    // 400}, and both figures would be off.
    const Case cases[] = {
        {"scale", plat::GestureSettings::ManipulationScale, 1, 150, 4},
        {"scale among others", plat::GestureSettings::ManipulationScale | plat::GestureSettings::ManipulationRotate, 1,
         150, 4},
        {"no scale", plat::GestureSettings::ManipulationTranslateX, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto recognizer = NewRecognizer();
        ASSERT_TRUE(recognizer);
        ASSERT_EQ(recognizer->put_GestureSettings(c.settings), S_OK);
        int completions = 0;
        plat::ManipulationDelta seen{};
        // Starts true, so the later check passes only if the handler ran and read false: the
        // manipulation is already over when its completion is raised.
        bool activeInside = true;
        auto handler = rt::MakeDelegate<plat::ManipulationCompletedHandler>(
            [&](plat::IGestureRecognizer* sender, plat::IManipulationCompletedEventArgs* args) {
                ++completions;
                sender->get_IsActive(&activeInside);
                return args->get_Cumulative(&seen);
            });
        EventRegistrationToken token{};
        ASSERT_EQ(recognizer->add_ManipulationCompleted(handler.Get(), &token), S_OK);
        const auto& p = recorder.points_;
        ASSERT_EQ(recognizer->ProcessDownEvent(p[0].Get()), S_OK);
        ASSERT_EQ(recognizer->ProcessDownEvent(p[1].Get()), S_OK);
        bool active = false;
        recognizer->get_IsActive(&active);
        // Two pointers down make the recognizer active only when scale is among its settings,
        // which is the same condition as expecting a completion.
        EXPECT_EQ(active, c.completions == 1) << c.what;
        // Moves are fed as the vector of intermediate points, while downs and ups take a single
        // point.
        for (size_t i : {2u, 3u}) ASSERT_EQ(recognizer->ProcessMoveEvents(recorder.intermediate_[i].Get()), S_OK);
        ASSERT_EQ(recognizer->ProcessUpEvent(p[4].Get()), S_OK);
        EXPECT_EQ(completions, 0) << c.what << ": a pointer is still down";
        // A move of the remaining pointer is accepted but must leave the result as it stood when
        // the first pointer went up.
        ASSERT_EQ(recognizer->ProcessMoveEvents(recorder.intermediate_[5].Get()), S_OK);
        ASSERT_EQ(recognizer->ProcessUpEvent(p[6].Get()), S_OK);
        EXPECT_EQ(completions, c.completions) << c.what << ": raised inside the last up";
        if (c.completions) {
            EXPECT_NEAR(seen.Expansion, c.expansion, 1e-3) << c.what;
            EXPECT_NEAR(seen.Scale, c.scale, 1e-5) << c.what;
            EXPECT_FALSE(activeInside) << c.what;
        }
        // What a recognizer refuses.
        EXPECT_EQ(recognizer->ProcessUpEvent(p[6].Get()), E_INVALIDARG) << c.what << ": not down";
        // Pointer 1 may go down again because its earlier release was processed; a second down
        // without an up in between is refused.
        ASSERT_EQ(recognizer->ProcessDownEvent(p[0].Get()), S_OK);
        EXPECT_EQ(recognizer->ProcessDownEvent(p[0].Get()), E_INVALIDARG) << c.what << ": already down";
        EXPECT_EQ(recognizer->ProcessDownEvent(nullptr), E_INVALIDARG) << c.what;
        EXPECT_EQ(recognizer->ProcessMoveEvents(nullptr), E_INVALIDARG) << c.what;
        // Ends the gesture with a pointer still down and drops that pointer, so the up that
        // follows counts as one that was not down.
        ASSERT_EQ(recognizer->CompleteGesture(), S_OK);
        EXPECT_EQ(recognizer->ProcessUpEvent(p[0].Get()), E_INVALIDARG) << c.what << ": forgotten";
    }
}

// One recognizer and one handler serve all the phases, so the list keeps growing: one entry after
// the first completion and three after the scripted rounds.
TEST(GestureRecognizer, CompleteGestureScriptsAndFaults) {
    auto recognizer = NewRecognizer();
    ASSERT_EQ(recognizer->put_GestureSettings(plat::GestureSettings::ManipulationScale), S_OK);
    std::vector<plat::ManipulationDelta> seen;
    // Captured by reference, so a later phase can make the same handler fail without registering
    // another.
    HRESULT answer = S_OK;
    auto handler = rt::MakeDelegate<plat::ManipulationCompletedHandler>(
        [&](plat::IGestureRecognizer*, plat::IManipulationCompletedEventArgs* args) {
            plat::ManipulationDelta d{};
            args->get_Cumulative(&d);
            seen.push_back(d);
            return answer;
        });
    EventRegistrationToken token{};
    ASSERT_EQ(recognizer->add_ManipulationCompleted(handler.Get(), &token), S_OK);
    // Only a lower bound, since the count is not taken from this recognizer alone; the exact check
    // at the end compares a before and an after.
    EXPECT_GE(plat::sim::RecognizerHandlerCount(), 1);

    auto window = plat::sim::NewWindow();
    PointerRecorder recorder(window.Get());
    plat::sim::SendPointerTo(window.Get(), PointerAction::Pressed, 1, {0, 0});
    plat::sim::SendPointerTo(window.Get(), PointerAction::Pressed, 2, {0, 30});
    const auto& p = recorder.points_;
    // CompleteGesture ends a manipulation at once, with what it has.
    ASSERT_EQ(recognizer->ProcessDownEvent(p[0].Get()), S_OK);
    ASSERT_EQ(recognizer->ProcessDownEvent(p[1].Get()), S_OK);
    ASSERT_EQ(recognizer->CompleteGesture(), S_OK);
    ASSERT_EQ(seen.size(), 1u);
    // No move was fed, so the distance is 30 at the start and at the end: 30 - 30 gives an
    // expansion of 0, and 30 / 30 a scale of 1.
    EXPECT_EQ(seen[0].Expansion, 0);
    EXPECT_EQ(seen[0].Scale, 1);
    ASSERT_EQ(recognizer->CompleteGesture(), S_OK);
    EXPECT_EQ(seen.size(), 1u) << "nothing under way";

    // A script replaces the values of the next completion only.
    plat::sim::ScriptManipulation({{1, 2}, 0.25f, 0, -300});
    // The first round must report the scripted values and the second the measured ones again. The
    // same two points can go down each time because CompleteGesture forgets the pointers.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(recognizer->ProcessDownEvent(p[0].Get()), S_OK);
        ASSERT_EQ(recognizer->ProcessDownEvent(p[1].Get()), S_OK);
        ASSERT_EQ(recognizer->CompleteGesture(), S_OK);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].Expansion, -300);
    EXPECT_EQ(seen[1].Scale, 0.25f);
    EXPECT_EQ(seen[2].Expansion, 0);

    // A failing handler fails the feeding call; a fault fails it before anything.
    answer = E_ACCESSDENIED;
    ASSERT_EQ(recognizer->ProcessDownEvent(p[0].Get()), S_OK);
    ASSERT_EQ(recognizer->ProcessDownEvent(p[1].Get()), S_OK);
    EXPECT_EQ(recognizer->CompleteGesture(), E_ACCESSDENIED);
    answer = S_OK;
    for (std::string_view fault : {plat::sim::kFaultProcessDownEvent, plat::sim::kFaultProcessUpEvent,
                                   plat::sim::kFaultCompleteGesture, plat::sim::kFaultProcessMoveEvents}) {
        plat::sim::SetFault(fault, E_OUTOFMEMORY);
        // Starts as a success, so a fault name that none of the branches below picks up fails the
        // check instead of passing unnoticed.
        HRESULT hr = S_OK;
        if (fault == plat::sim::kFaultProcessDownEvent) hr = recognizer->ProcessDownEvent(p[0].Get());
        if (fault == plat::sim::kFaultProcessUpEvent) hr = recognizer->ProcessUpEvent(p[0].Get());
        if (fault == plat::sim::kFaultCompleteGesture) hr = recognizer->CompleteGesture();
        if (fault == plat::sim::kFaultProcessMoveEvents)
            hr = recognizer->ProcessMoveEvents(recorder.intermediate_[0].Get());
        EXPECT_EQ(hr, E_OUTOFMEMORY) << fault;
        // Cleared in each round, so that only the fault under test is set when the next call is
        // made.
        plat::sim::ClearFaults();
    }
    const int before = plat::sim::RecognizerHandlerCount();
    ASSERT_EQ(recognizer->remove_ManipulationCompleted(token), S_OK);
    EXPECT_EQ(plat::sim::RecognizerHandlerCount(), before - 1);
}

// Asks for the view on the test thread, which succeeds with an empty pointer, and then on the UI
// thread. The view obtained there is afterwards read from the test thread.
TEST(ApplicationView, OrientationOnTheUiThreadOnly) {
    ComPtr<plat::IApplicationViewStatics> statics;
    ASSERT_EQ(GetFactory(plat::kApplicationViewClass, statics), S_OK);
    ComPtr<plat::IApplicationView> here;
    ASSERT_EQ(statics->GetForCurrentView(here.Put()), S_OK);
    EXPECT_FALSE(here) << "no view off the UI thread";
    ComPtr<plat::IApplicationView> view;
    plat::sim::RunOnUiThread([&] { statics->GetForCurrentView(view.Put()); });
    ASSERT_TRUE(view);
    // Two different values are set in turn, so a getter that left its zeroed output untouched
    // could match at most one of them.
    for (auto o : {plat::ApplicationViewOrientation::Landscape, plat::ApplicationViewOrientation::Portrait}) {
        plat::sim::SetViewOrientation(o);
        plat::ApplicationViewOrientation read{};
        ASSERT_EQ(view->get_Orientation(&read), S_OK) << "usable on any thread";
        EXPECT_EQ(read, o);
    }
    // The view pointer is still set from above when the failing call is made, so the check below
    // shows that it comes out empty along with the error.
    plat::sim::SetFault("ApplicationView.GetForCurrentView", E_ACCESSDENIED);
    HRESULT hr = S_OK;
    plat::sim::RunOnUiThread([&] { hr = statics->GetForCurrentView(view.Put()); });
    EXPECT_EQ(hr, E_ACCESSDENIED);
    EXPECT_FALSE(view);
    plat::sim::ClearFaults();
    // The object behind the statics is also the activation factory, but it refuses to create
    // instances; a view is obtained only through GetForCurrentView here.
    ComPtr<plat::IActivationFactory> factory = statics.As<plat::IActivationFactory>();
    ComPtr<IInspectable> object;
    EXPECT_EQ(factory->ActivateInstance(object.Put()), E_NOTIMPL);
}

// Each window gets one event with its own pointer id and a different action. Both recorders listen
// for both actions, so an event that reached the wrong window, or both, would show in the sizes or
// the ids.
TEST(CoreWindow, FurtherWindowsHaveTheirOwnHandlers) {
    auto other = plat::sim::NewWindow();
    ASSERT_TRUE(other);
    EXPECT_NE(other, plat::sim::AppWindow());
    PointerRecorder onOther(other.Get());
    PointerRecorder onApp(plat::sim::AppWindow().Get());
    plat::sim::SendPointerTo(other.Get(), PointerAction::Pressed, 4, {1, 2});
    // Without a window argument the event goes to the application's window.
    plat::sim::SendPointer(PointerAction::Released, 5, {3, 4});
    ASSERT_EQ(onOther.points_.size(), 1u);
    ASSERT_EQ(onApp.points_.size(), 1u);
    uint32_t id = 0;
    onOther.points_[0]->get_PointerId(&id);
    EXPECT_EQ(id, 4u);
    onApp.points_[0]->get_PointerId(&id);
    EXPECT_EQ(id, 5u);
    ComPtr<plat::ICoreWindow> current;
    // Asked after the second window exists, to show that creating it does not change which window
    // the UI thread reports.
    plat::sim::RunOnUiThread([&] { plat::CoreWindow::GetForCurrentThread(current.Put()); });
    EXPECT_EQ(current, plat::sim::AppWindow()) << "the UI thread's window stays the application's";
}

}  // namespace
