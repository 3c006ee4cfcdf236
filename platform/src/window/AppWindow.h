// The application's core window and its event arguments. Events are dispatched on the
// UI thread by the simulation control (SimWindow.cpp).
#pragma once

#include <platform/CoreWindow.h>
#include <platform/sim/Window.h>
#include <runtime/Events.h>

#include <atomic>
#include <map>
#include <mutex>
#include <span>
#include <string_view>

namespace plat::detail {

// Keeps one event source for each window event, beside the visible flag and the record of held
// keys. Handlers are added and removed through the interface methods, which all go through the two
// templates Add and Remove.
class AppWindow final : public rt::Object<AppWindow, ICoreWindow> {
public:
    static constexpr std::u16string_view kName = kCoreWindowClass;

    HRESULT get_Dispatcher(ICoreDispatcher** value) override;
    HRESULT get_Visible(bool* value) override {
        // Relaxed order is enough because the flag stands alone: no other data is published by
        // setting it.
        return Call(value, [&] { return visible_.load(std::memory_order_relaxed); });
    }
    HRESULT add_KeyDown(KeyEventHandler* handler, EventRegistrationToken* token) override {
        // Key-down and key-up sources have the same type, so the compiler does not notice if the
        // wrong one is passed. The source and the fault name must both match the method.
        return Add(keyDown_, handler, "CoreWindow.add_KeyDown", token);
    }
    // The token must go back to the event that issued it: one from add_KeyDown belongs to
    // keyDown_, and remove_KeyUp would look for it in keyUp_.
    HRESULT remove_KeyDown(EventRegistrationToken token) override {
        return Remove(keyDown_, token, "CoreWindow.remove_KeyDown");
    }
    HRESULT add_KeyUp(KeyEventHandler* handler, EventRegistrationToken* token) override {
        return Add(keyUp_, handler, "CoreWindow.add_KeyUp", token);
    }
    HRESULT remove_KeyUp(EventRegistrationToken token) override {
        return Remove(keyUp_, token, "CoreWindow.remove_KeyUp");
    }
    // The five pointer events share one handler type, so only the source passed here tells them
    // apart. A new pointer event needs its own source member, its own pair of methods and a case
    // in PointerEvent.
    HRESULT add_PointerPressed(PointerEventHandler* handler, EventRegistrationToken* token) override {
        return Add(pointerPressed_, handler, "CoreWindow.add_PointerPressed", token);
    }
    HRESULT remove_PointerPressed(EventRegistrationToken token) override {
        return Remove(pointerPressed_, token, "CoreWindow.remove_PointerPressed");
    }
    HRESULT add_PointerMoved(PointerEventHandler* handler, EventRegistrationToken* token) override {
        return Add(pointerMoved_, handler, "CoreWindow.add_PointerMoved", token);
    }
    HRESULT remove_PointerMoved(EventRegistrationToken token) override {
        return Remove(pointerMoved_, token, "CoreWindow.remove_PointerMoved");
    }
    HRESULT add_PointerReleased(PointerEventHandler* handler, EventRegistrationToken* token) override {
        return Add(pointerReleased_, handler, "CoreWindow.add_PointerReleased", token);
    }
    HRESULT remove_PointerReleased(EventRegistrationToken token) override {
        return Remove(pointerReleased_, token, "CoreWindow.remove_PointerReleased");
    }
    HRESULT add_PointerExited(PointerEventHandler* handler, EventRegistrationToken* token) override {
        return Add(pointerExited_, handler, "CoreWindow.add_PointerExited", token);
    }
    HRESULT remove_PointerExited(EventRegistrationToken token) override {
        return Remove(pointerExited_, token, "CoreWindow.remove_PointerExited");
    }
    HRESULT add_PointerCaptureLost(PointerEventHandler* handler, EventRegistrationToken* token) override {
        return Add(pointerCaptureLost_, handler, "CoreWindow.add_PointerCaptureLost", token);
    }
    HRESULT remove_PointerCaptureLost(EventRegistrationToken token) override {
        return Remove(pointerCaptureLost_, token, "CoreWindow.remove_PointerCaptureLost");
    }

    // The status of the next key event of key, as the held-key record makes it; called
    // when the event is queued, so queued events count in order.
    PhysicalKeyStatus NextKeyStatus(sim::KeyAction action, VirtualKey key);
    // On the UI thread.
    sim::EventOutcome DispatchKey(VirtualKey key, PhysicalKeyStatus status);
    // path: oldest first, the current position last; not empty.
    sim::EventOutcome DispatchPointer(sim::PointerAction action, uint32_t pointerId, std::span<const Point> path);

    // Changes only what get_Visible answers; no event is raised from here.
    void SetVisible(bool visible) { visible_.store(visible, std::memory_order_relaxed); }
    // Takes the event as text, so a misspelled name is not caught when compiling.
    int HandlerCount(std::string_view event) const;

private:
    // The inline methods above use this with both KeyEventHandler and PointerEventHandler, so its
    // definition must be instantiated for those two types. The same holds for Remove.
    template <class H>
    HRESULT Add(rt::EventSource<H>& event, H* handler, std::string_view fault, EventRegistrationToken* token);
    template <class H>
    HRESULT Remove(rt::EventSource<H>& event, EventRegistrationToken token, std::string_view fault);
    // Returns a reference, because the handlers are registered in the member itself; a copy would
    // not follow later changes.
    rt::EventSource<PointerEventHandler>& PointerEvent(sim::PointerAction action);

    // The window counts as visible from the start, before any call of SetVisible.
    std::atomic<bool> visible_{true};
    // For the record of held keys; the visible flag is atomic and does not need it.
    std::mutex heldLock_;
    std::map<VirtualKey, uint32_t> held_;  // key -> RepeatCount of its last key-down
    // Each source is built with the address of this window, which ties it to this one object.
    rt::EventSource<KeyEventHandler> keyDown_{this};
    rt::EventSource<KeyEventHandler> keyUp_{this};
    rt::EventSource<PointerEventHandler> pointerPressed_{this};
    rt::EventSource<PointerEventHandler> pointerMoved_{this};
    rt::EventSource<PointerEventHandler> pointerReleased_{this};
    rt::EventSource<PointerEventHandler> pointerExited_{this};
    rt::EventSource<PointerEventHandler> pointerCaptureLost_{this};
};

// The one window, made on first use and kept for the life of the process.
AppWindow& TheAppWindow();

}  // namespace plat::detail
