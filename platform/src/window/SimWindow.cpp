// Simulation control of the core window: events are queued for the UI thread like
// any other work, so they arrive in the order they were sent.
#include "window/CoreWindow.h"

#include "core/UiThread.h"

#include <platform/sim/Sim.h>

namespace plat::sim {

// Lets a test drive the core window from outside by turning keys and pointer paths into work for
// the UI thread. Keys first pass through NextKeyStatus on the calling thread, then DispatchKey
// raises the event on the UI thread; pointers go straight to DispatchPointer. The Send functions
// wait for the outcome, whereas PostKey returns at once and drops it.
ComPtr<ICoreWindow> AppWindow() { return ComPtr<ICoreWindow>(&detail::TheAppWindow()); }

namespace {

EventOutcome SendKey(KeyAction action, VirtualKey key) {
    detail::CoreWindow& window = detail::TheAppWindow();
    PhysicalKeyStatus status = window.NextKeyStatus(action, key);
    EventOutcome outcome{false, S_OK};
    // The lambda writes to a local by reference, which works only because the call returns after
    // the lambda has run.
    RunOnUiThread([&] { outcome = window.DispatchKey(key, status); });
    return outcome;
}

}  // namespace

EventOutcome PressKey(VirtualKey key) { return SendKey(KeyAction::Press, key); }
EventOutcome RepeatKey(VirtualKey key) { return SendKey(KeyAction::Repeat, key); }
EventOutcome ReleaseKey(VirtualKey key) { return SendKey(KeyAction::Release, key); }

void PostKey(KeyAction action, VirtualKey key) {
    detail::CoreWindow& window = detail::TheAppWindow();
    PhysicalKeyStatus status = window.NextKeyStatus(action, key);
    // The key and status are copied because this function returns before the work runs. The window
    // may be captured by reference, as the app window is never destroyed.
    detail::PostToUiThread(CoreDispatcherPriority::Normal, [&window, key, status] { window.DispatchKey(key, status); });
}

EventOutcome SendPointer(PointerAction action, uint32_t pointerId, Point position) {
    // The one-element span points at the parameter, which outlives the synchronous send.
    return SendPointerPath(action, pointerId, {&position, 1});
}

EventOutcome SendPointerPath(PointerAction action, uint32_t pointerId, std::span<const Point> path) {
    return SendPointerPathTo(&detail::TheAppWindow(), action, pointerId, path);
}

ComPtr<ICoreWindow> NewWindow() { return rt::Make<detail::CoreWindow>(); }

EventOutcome SendPointerTo(ICoreWindow* target, PointerAction action, uint32_t pointerId, Point position) {
    return SendPointerPathTo(target, action, pointerId, {&position, 1});
}

EventOutcome SendPointerPathTo(ICoreWindow* target, PointerAction action, uint32_t pointerId,
                               std::span<const Point> path) {
    auto* window = dynamic_cast<detail::CoreWindow*>(target);
    // A null target or another implementation of ICoreWindow fails the cast. An empty path is
    // refused here because the event arguments need a current point.
    if (!window || path.empty()) return {false, E_INVALIDARG};
    EventOutcome outcome{false, S_OK};
    RunOnUiThread([&] { outcome = window->DispatchPointer(action, pointerId, path); });
    return outcome;
}

void SetWindowVisible(bool visible) { detail::TheAppWindow().SetVisible(visible); }

int WindowHandlerCount(std::string_view event) { return detail::TheAppWindow().HandlerCount(event); }

}  // namespace plat::sim
