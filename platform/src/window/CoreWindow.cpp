// The core window's members, with the event arguments and pointer points only it makes.
#include "window/CoreWindow.h"

#include "core/Faults.h"
#include "core/UiThread.h"

#include <runtime/Collections.h>

namespace plat::detail {
namespace {

// The Handled flag every window event's arguments carry; read and written on the UI
// thread only.
template <class D, class I>
class WindowEventArgs : public rt::Object<D, I> {
public:
    HRESULT get_Handled(bool* value) override {
        return this->Call(value, [&] { return handled_; });
    }
    HRESULT put_Handled(bool value) override {
        return this->Call([&] { handled_ = value; });
    }
    // Read by the dispatch methods once Raise has returned, to report whether a handler claimed
    // the event.
    bool Handled() const { return handled_; }

private:
    bool handled_ = false;
};

class KeyEventArgs final : public WindowEventArgs<KeyEventArgs, IKeyEventArgs> {
public:
    static constexpr std::u16string_view kName = kKeyEventArgsClass;
    KeyEventArgs(VirtualKey key, PhysicalKeyStatus status) : key_(key), status_(status) {}

    HRESULT get_VirtualKey(VirtualKey* value) override {
        return Call(value, [&] { return key_; });
    }
    HRESULT get_KeyStatus(PhysicalKeyStatus* value) override {
        return Call(value, [&] { return status_; });
    }

private:
    VirtualKey key_;
    PhysicalKeyStatus status_;
};

class PointerPoint final : public rt::Object<PointerPoint, IPointerPoint> {
public:
    static constexpr std::u16string_view kName = kPointerPointClass;
    PointerPoint(uint32_t id, Point position) : id_(id), position_(position) {}

    HRESULT get_PointerId(uint32_t* value) override {
        return Call(value, [&] { return id_; });
    }
    HRESULT get_Position(Point* value) override {
        return Call(value, [&] { return position_; });
    }

private:
    uint32_t id_;
    Point position_;
};

// The points are kept newest first, and the vector must hold at least one because get_CurrentPoint
// takes its front without a check.
class PointerEventArgs final : public WindowEventArgs<PointerEventArgs, IPointerEventArgs> {
public:
    static constexpr std::u16string_view kName = kPointerEventArgsClass;
    // newestFirst: not empty; its first point is the current one.
    explicit PointerEventArgs(rt::StoredVector<IPointerPoint*> newestFirst) : points_(std::move(newestFirst)) {}

    HRESULT get_CurrentPoint(IPointerPoint** value) override {
        return Call(value, [&] { return points_.front(); });
    }
    HRESULT GetIntermediatePoints(IVector<IPointerPoint*>** points) override {
        // Each call builds a new vector from the stored points, so a caller that edits its list
        // changes neither these arguments nor another caller's list. The current point is included
        // as the first element.
        return Call(points, [&] { return rt::Make<rt::Vector<IPointerPoint*>>(points_); });
    }

private:
    rt::StoredVector<IPointerPoint*> points_;
};

}  // namespace

HRESULT CoreWindow::get_Dispatcher(ICoreDispatcher** value) {
    return Call(value, [&] {
        ComPtr<ICoreDispatcher> dispatcher;
        ThrowIfFailed(PlatGetUiDispatcher(dispatcher.Put()));
        return dispatcher;
    });
}

// The fault point comes before the registration: if it throws, the handler has not been added and
// the token stays empty.
template <class H>
HRESULT CoreWindow::Add(rt::EventSource<H>& event, H* handler, std::string_view fault, EventRegistrationToken* token) {
    return Call(token, [&] {
        FaultPoint(fault);
        return event.Add(handler);
    });
}

template <class H>
HRESULT CoreWindow::Remove(rt::EventSource<H>& event, EventRegistrationToken token, std::string_view fault) {
    return Call([&] {
        FaultPoint(fault);
        event.Remove(token);
    });
}

// Works out the status a key event carries and updates held_, which maps each key that is down to
// its count so far. Press, Repeat, Repeat, Release on one key gives counts 1, 2, 3, 1, with
// wasDown false, true, true, true. The lock is needed because senders call this on their own
// thread, before the event reaches the UI thread.
PhysicalKeyStatus CoreWindow::NextKeyStatus(sim::KeyAction action, VirtualKey key) {
    std::lock_guard lock(heldLock_);
    auto it = held_.find(key);
    bool wasDown = it != held_.end();
    switch (action) {
        // A second press without a release reports wasDown true and starts the count again at 1.
        case sim::KeyAction::Press: held_.insert_or_assign(key, 1u); return {1, wasDown, false};
        case sim::KeyAction::Repeat: {
            // A repeat of a key that is not held counts as 2, as if one press had gone before, and
            // marks the key as held.
            uint32_t count = wasDown ? it->second + 1 : 2;
            held_.insert_or_assign(key, count);
            return {count, true, false};
        }
        case sim::KeyAction::Release:
            // Erasing the end iterator is undefined, so a release of a key that is not held leaves
            // the map alone and reports wasDown false.
            if (wasDown) held_.erase(it);
            return {1, wasDown, true};
    }
    // Reached only by a value outside the enumeration. It throws to the caller, since no Guard or
    // Call surrounds this method.
    Throw(E_INVALIDARG);
}

sim::EventOutcome CoreWindow::DispatchKey(VirtualKey key, PhysicalKeyStatus status) {
    auto args = rt::Make<KeyEventArgs>(key, status);
    // The released flag in the status alone picks the event, so the status must come from
    // NextKeyStatus for the same action.
    auto& event = status.IsKeyReleased ? keyUp_ : keyDown_;
    // Guard turns an exception from raising the event into the outcome's code. The Handled flag is
    // still read afterwards, so an outcome can hold both a failure and true.
    HRESULT hr =
        rt::Guard([&] { event.Raise(static_cast<ICoreWindow*>(this), static_cast<IKeyEventArgs*>(args.Get())); });
    return {args->Handled(), hr};
}

rt::EventSource<PointerEventHandler>& CoreWindow::PointerEvent(sim::PointerAction action) {
    switch (action) {
        case sim::PointerAction::Pressed: return pointerPressed_;
        case sim::PointerAction::Moved: return pointerMoved_;
        case sim::PointerAction::Released: return pointerReleased_;
        case sim::PointerAction::Exited: return pointerExited_;
        case sim::PointerAction::CaptureLost: return pointerCaptureLost_;
    }
    Throw(E_INVALIDARG);
}

// The path runs from oldest to newest and must not be empty. For points A, B, C the arguments
// store C, B, A, so C becomes the current point.
sim::EventOutcome CoreWindow::DispatchPointer(sim::PointerAction action, uint32_t pointerId,
                                              std::span<const Point> path) {
    rt::StoredVector<IPointerPoint*> newestFirst;
    newestFirst.reserve(path.size());
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        newestFirst.emplace_back(rt::Make<PointerPoint>(pointerId, *it));
    auto args = rt::Make<PointerEventArgs>(std::move(newestFirst));
    // PointerEvent is called inside the guard so that an unknown action ends up as E_INVALIDARG in
    // the outcome instead of an exception on the UI thread.
    HRESULT hr = rt::Guard([&] {
        PointerEvent(action).Raise(static_cast<ICoreWindow*>(this), static_cast<IPointerEventArgs*>(args.Get()));
    });
    return {args->Handled(), hr};
}

// Names are matched exactly, including case. An unknown name gives -1, which keeps it apart from a
// known event with 0 handlers.
int CoreWindow::HandlerCount(std::string_view event) const {
    auto count = [](const auto& source) { return static_cast<int>(source.Count()); };
    if (event == "KeyDown") return count(keyDown_);
    if (event == "KeyUp") return count(keyUp_);
    if (event == "PointerPressed") return count(pointerPressed_);
    if (event == "PointerMoved") return count(pointerMoved_);
    if (event == "PointerReleased") return count(pointerReleased_);
    if (event == "PointerExited") return count(pointerExited_);
    if (event == "PointerCaptureLost") return count(pointerCaptureLost_);
    return -1;
}

CoreWindow& TheAppWindow() {
    // Never torn down: handlers of libraries' process-wide objects may be removed at exit.
    static CoreWindow& window = *rt::Make<CoreWindow>().Detach();
    return window;
}

}  // namespace plat::detail

// A thread other than the UI thread gets S_OK with a null window, while a null out parameter gets
// E_POINTER.
extern "C" HRESULT PlatGetCoreWindowForCurrentThread(plat::ICoreWindow** window) {
    return rt::Call(window, []() -> plat::ComPtr<plat::ICoreWindow> {
        if (!plat::detail::IsUiThread()) return nullptr;
        return plat::ComPtr<plat::ICoreWindow>(&plat::detail::TheAppWindow());
    });
}
