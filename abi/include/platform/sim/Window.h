// Simulation control of the application's core window: keys and pointers as a user
// would press them, delivered on the UI thread; the application view's orientation; the
// gesture recognizers. Component libraries never include this.
#pragma once

#include <platform/ApplicationView.h>
#include <platform/ComPtr.h>
#include <platform/CoreWindow.h>
#include <platform/GestureRecognizer.h>

#include <span>
#include <string_view>

namespace plat::sim {

// What the window's dispatch of one event came to: whether a handler set Handled, and
// the failure a handler returned to the dispatch (S_OK when none failed).
struct EventOutcome {
    bool handled;
    HRESULT result;
};

// The application's window, reachable from any thread (GetForCurrentThread answers it
// on the UI thread only).
PLAT_API ComPtr<ICoreWindow> AppWindow();

// Each delivers one key event on the UI thread and waits until it has been dispatched
// (on the UI thread itself it is dispatched at once). The window keeps which keys are
// held: PressKey sends a first key-down (RepeatCount 1), RepeatKey an auto-repeat of
// the key (RepeatCount one more than its last key-down, at least 2), ReleaseKey the
// key-up; each event is queued behind what the UI thread has queued before it.
PLAT_API EventOutcome PressKey(VirtualKey key);
PLAT_API EventOutcome RepeatKey(VirtualKey key);
PLAT_API EventOutcome ReleaseKey(VirtualKey key);

// The same events queued without waiting for them (sim::WaitForUiIdle waits).
enum class KeyAction : int32_t { Press, Repeat, Release };
PLAT_API void PostKey(KeyAction action, VirtualKey key);

// One pointer event at a position in device-independent pixels; waits like PressKey.
// Its intermediate points hold the current point only.
enum class PointerAction : int32_t { Pressed, Moved, Released, Exited, CaptureLost };
PLAT_API EventOutcome SendPointer(PointerAction action, uint32_t pointerId, Point position);
// One pointer event carrying the positions the pointer passed since its previous event,
// given in the order it passed them (oldest first, the current position last);
// GetIntermediatePoints answers them newest first. An empty path is E_INVALIDARG and
// raises nothing.
PLAT_API EventOutcome SendPointerPath(PointerAction action, uint32_t pointerId, std::span<const Point> path);

// Visible starts true.
PLAT_API void SetWindowVisible(bool visible);

// Handlers registered on one event of the window, named as in ICoreWindow ("KeyDown",
// "PointerMoved", ...); -1 for an unknown name.
PLAT_API int WindowHandlerCount(std::string_view event);

// A further core window, no thread's own: its events go to its own handlers, dispatched
// on the UI thread like the application window's.
PLAT_API ComPtr<ICoreWindow> NewWindow();
// SendPointer and SendPointerPath to the application window or one made by NewWindow;
// any other window answers E_INVALIDARG as the outcome's result.
PLAT_API EventOutcome SendPointerTo(ICoreWindow* window, PointerAction action, uint32_t pointerId, Point position);
PLAT_API EventOutcome SendPointerPathTo(ICoreWindow* window, PointerAction action, uint32_t pointerId,
                                        std::span<const Point> path);

// The application view's orientation; Portrait at start.
PLAT_API void SetViewOrientation(ApplicationViewOrientation orientation);

// Names for sim::SetFault (platform/sim/Sim.h) that make the recognizer's feeding fail.
inline constexpr std::string_view kFaultProcessDownEvent = "GestureRecognizer.ProcessDownEvent";
inline constexpr std::string_view kFaultProcessMoveEvents = "GestureRecognizer.ProcessMoveEvents";
inline constexpr std::string_view kFaultProcessUpEvent = "GestureRecognizer.ProcessUpEvent";
inline constexpr std::string_view kFaultCompleteGesture = "GestureRecognizer.CompleteGesture";

// The next manipulation that any recognizer completes reports these cumulative values
// instead of those its pointers gave.
PLAT_API void ScriptManipulation(const ManipulationDelta& cumulative);
// ManipulationCompleted handlers registered on all live recognizers together.
PLAT_API int RecognizerHandlerCount();

}  // namespace plat::sim
