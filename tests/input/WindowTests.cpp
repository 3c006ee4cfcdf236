// The platform's core window as the input sources rely on it: the window of the UI
// thread only, its dispatcher, key statuses over a press, auto-repeat and release,
// pointer events, and what a failing handler does to a dispatch.
#include <TestSupport.h>

#include <platform/CoreWindow.h>
#include <platform/sim/Sim.h>
#include <platform/sim/Window.h>
#include <runtime/Events.h>

#include <thread>
#include <vector>

namespace {

using namespace test;
using plat::VirtualKey;

TEST(CoreWindow, BelongsToTheUiThreadOnly) {
    ComPtr<plat::ICoreWindow> here = plat::sim::AppWindow();
    EXPECT_EQ(plat::CoreWindow::GetForCurrentThread(here.Put()), S_OK);
    EXPECT_FALSE(here) << "no window on this thread";
    ComPtr<plat::ICoreWindow> onUi;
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
    plat::sim::SetWindowVisible(false);
    ASSERT_EQ(onUi->get_Visible(&visible), S_OK);
    EXPECT_FALSE(visible);
    plat::sim::SetWindowVisible(true);
}

struct SeenKey {
    VirtualKey key;
    plat::PhysicalKeyStatus status;
    bool up;
    bool onUiThread;
};

TEST(CoreWindow, KeyStatusesOverAPress) {
    auto window = plat::sim::AppWindow();
    for (VirtualKey key : {VirtualKey::Q, VirtualKey::E}) plat::sim::ReleaseKey(key);  // held by no earlier test
    std::vector<SeenKey> seen;
    auto record = [&](bool up) {
        return rt::MakeDelegate<plat::KeyEventHandler>([&seen, up](plat::ICoreWindow*, plat::IKeyEventArgs* args) {
            SeenKey s{};
            args->get_VirtualKey(&s.key);
            args->get_KeyStatus(&s.status);
            s.up = up;
            ComPtr<plat::ICoreWindow> current;
            plat::CoreWindow::GetForCurrentThread(current.Put());
            s.onUiThread = current != nullptr;
            seen.push_back(s);
            return args->put_Handled(s.key == VirtualKey::Q);
        });
    };
    EventRegistrationToken down{}, up{};
    ASSERT_EQ(window->add_KeyDown(record(false).Get(), &down), S_OK);
    ASSERT_EQ(window->add_KeyUp(record(true).Get(), &up), S_OK);

    EXPECT_TRUE(plat::sim::PressKey(VirtualKey::Q).handled);
    EXPECT_TRUE(plat::sim::RepeatKey(VirtualKey::Q).handled);
    plat::sim::RepeatKey(VirtualKey::Q);
    EXPECT_FALSE(plat::sim::PressKey(VirtualKey::E).handled);
    plat::sim::ReleaseKey(VirtualKey::Q);
    plat::sim::PostKey(plat::sim::KeyAction::Release, VirtualKey::E);
    plat::sim::WaitForUiIdle();
    ASSERT_EQ(window->remove_KeyDown(down), S_OK);
    ASSERT_EQ(window->remove_KeyUp(up), S_OK);

    struct Expected {
        VirtualKey key;
        uint32_t repeatCount;
        bool wasDown, released;
    };
    const Expected expected[] = {
        {VirtualKey::Q, 1, false, false}, {VirtualKey::Q, 2, true, false}, {VirtualKey::Q, 3, true, false},
        {VirtualKey::E, 1, false, false}, {VirtualKey::Q, 1, true, true},  {VirtualKey::E, 1, true, true},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].key, expected[i].key) << i;
        EXPECT_EQ(seen[i].status.RepeatCount, expected[i].repeatCount) << i;
        EXPECT_EQ(seen[i].status.WasKeyDown, expected[i].wasDown) << i;
        EXPECT_EQ(seen[i].status.IsKeyReleased, expected[i].released) << i;
        EXPECT_EQ(seen[i].up, expected[i].released) << i << ": key-ups go to KeyUp";
        EXPECT_TRUE(seen[i].onUiThread) << i;
    }
    EXPECT_FALSE(plat::sim::PressKey(VirtualKey::Q).handled) << "removed by token";
    plat::sim::ReleaseKey(VirtualKey::Q);
}

TEST(CoreWindow, PointerEventsCarryTheirPoint) {
    auto window = plat::sim::AppWindow();
    using Add = HRESULT (plat::ICoreWindow::*)(plat::PointerEventHandler*, EventRegistrationToken*);
    using Remove = HRESULT (plat::ICoreWindow::*)(EventRegistrationToken);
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
        const int before = plat::sim::WindowHandlerCount(c.event);
        EventRegistrationToken token{};
        ASSERT_EQ((window.Get()->*c.add)(handler.Get(), &token), S_OK) << c.event;
        EXPECT_EQ(plat::sim::WindowHandlerCount(c.event), before + 1) << c.event;
        auto outcome = plat::sim::SendPointer(c.action, 7, {85.5f, 610.f});
        EXPECT_TRUE(outcome.handled) << c.event;
        EXPECT_EQ(calls, 1) << c.event << ": only its own event";
        EXPECT_EQ(id, 7u) << c.event;
        EXPECT_EQ(position.X, 85.5f) << c.event;
        EXPECT_EQ(position.Y, 610.f) << c.event;
        EXPECT_EQ(intermediate, 1u) << c.event;
        ASSERT_EQ((window.Get()->*c.remove)(token), S_OK) << c.event;
        EXPECT_EQ(plat::sim::WindowHandlerCount(c.event), before) << c.event;
    }
    EXPECT_EQ(plat::sim::WindowHandlerCount("NoSuchEvent"), -1);
}

struct SeenPoint {
    uint32_t pointerId;
    plat::Point position;
};

// A pointer event's intermediate points, in the order it answers them.
std::vector<SeenPoint> IntermediatePoints(plat::IPointerEventArgs* args) {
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

TEST(CoreWindow, IntermediatePointsComeNewestFirst) {
    using plat::Point;
    struct Case {
        const char* what;
        plat::sim::PointerAction action;
        std::vector<Point> path;  // as the pointer went
    };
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
                first = IntermediatePoints(args);
                ComPtr<plat::IVector<plat::IPointerPoint*>> points;
                plat::ThrowIfFailed(args->GetIntermediatePoints(points.Put()));
                ComPtr<plat::IPointerPoint> point;
                plat::ThrowIfFailed(args->get_CurrentPoint(point.Put()));
                point->get_Position(&current);
                return points->Clear();
            });
        auto later =
            rt::MakeDelegate<plat::PointerEventHandler>([&](plat::ICoreWindow*, plat::IPointerEventArgs* args) {
                second = IntermediatePoints(args);
                return S_OK;
            });
        const bool pressed = c.action == plat::sim::PointerAction::Pressed;
        EventRegistrationToken t1{}, t2{};
        ASSERT_EQ(pressed ? window->add_PointerPressed(reader.Get(), &t1) : window->add_PointerMoved(reader.Get(), &t1),
                  S_OK);
        ASSERT_EQ(pressed ? window->add_PointerPressed(later.Get(), &t2) : window->add_PointerMoved(later.Get(), &t2),
                  S_OK);
        auto outcome = plat::sim::SendPointerPath(c.action, 3, c.path);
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
    EXPECT_EQ(plat::sim::PressKey(VirtualKey::M).result, S_OK);
    EXPECT_EQ(after, 1);
    window->remove_KeyDown(second);
    plat::sim::ReleaseKey(VirtualKey::M);

    plat::sim::SetFault("CoreWindow.add_PointerMoved", E_ACCESSDENIED);
    auto handler =
        rt::MakeDelegate<plat::PointerEventHandler>([](plat::ICoreWindow*, plat::IPointerEventArgs*) { return S_OK; });
    EventRegistrationToken token{1};
    EXPECT_EQ(window->add_PointerMoved(handler.Get(), &token), E_ACCESSDENIED);
    EXPECT_EQ(token.value, 0);
    plat::sim::ClearFaults();
}

}  // namespace
