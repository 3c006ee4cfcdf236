#pragma once

#include <Velnar/Inputs/InputInterfaces.h>

#include <runtime/Collections.h>
#include <runtime/Events.h>
#include <runtime/Factories.h>

#include <array>
#include <atomic>
#include <map>
#include <mutex>

namespace Velnar::Inputs {

using Engine::IVNInputEventArgsPublicNonVirtuals;
using Engine::IVNInputSource;
using plat::ComPtr;

// A new "Velnar.Engine.VNInputEventArgs", looked up by name afresh for every command.
ComPtr<IVNInputEventArgsPublicNonVirtuals> ActivateInputEventArgs();

// The base of every input source: the two-port button state the machine polls, turbo,
// raw key slots, CommandRaised and the attachment to a window. Derived sources write
// the state from their devices through the protected members, holding StateLock.
class VNInputSource : public rt::Object<VNInputSource, IVNInputSourcePublicNonVirtuals, IVNInputSource,
                                        IVNInputSourceProtectedVirtuals, plat::IClosable, rt::Composable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Inputs.VNInputSource";
    using Factory = rt::RefusingFactory<VNInputSource, IVNInputSourceProtectedFactory>;

    static constexpr int32_t kSlots = Engine::kPorts * Engine::kButtonSlotsPerPort;  // flat: port x 20 + id

    VNInputSource();

    // IVNInputSource
    HRESULT get_InputMode(int32_t* value) override {
        return Call(value, [&] { return InputMode(); });
    }
    HRESULT put_InputMode(int32_t value) override {
        return Call([&] { SetInputMode(value); });
    }
    HRESULT get_TurboPeriod(int32_t* value) override {
        return Call(value, [&] { return TurboPeriod(); });
    }
    HRESULT put_TurboPeriod(int32_t value) override {
        return Call([&] { turboPeriod_.store(value, std::memory_order_relaxed); });
    }
    HRESULT add_CommandRaised(Engine::CommandRaisedHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] { return commandRaised_.Add(handler); });
    }
    HRESULT remove_CommandRaised(EventRegistrationToken token) override {
        return Call([&] { commandRaised_.Remove(token); });
    }
    HRESULT AttachWindow(plat::ICoreWindow* window, bool* attached) override {
        return Call(attached, [&] { return Attach(window); });
    }
    HRESULT ReapplyMapping() override {
        return Call([&] { Reapply(); });
    }
    HRESULT ResetState() override {
        return Call([&] { Reset(); });
    }
    HRESULT UpdateFrame() override {
        return Call([&] { Update(); });
    }
    HRESULT GetInputState(int32_t port, int32_t device, int32_t index, int32_t id, int16_t* state) override {
        return Call(state, [&] { return InputState(port, device, index, id); });
    }

    // IVNInputSourcePublicNonVirtuals
    HRESULT get_Rotation(int32_t* value) override {
        return Call(value, [&] { return Rotation(); });
    }
    HRESULT put_Rotation(int32_t value) override {
        return Call([&] { rotation_.store(value, std::memory_order_relaxed); });
    }
    HRESULT get_IsAttached(bool* value) override {
        return Call(value, [&] { return IsAttached(); });
    }
    HRESULT put_IsAttached(bool value) override {
        return Call([&] { SetAttached(value); });
    }
    HRESULT get_IsEnabled(bool* value) override {
        return Call(value, [&] { return IsEnabled(); });
    }
    HRESULT put_IsEnabled(bool value) override {
        return Call([&] { enabled_.store(value, std::memory_order_relaxed); });
    }
    HRESULT get_ButtonIds(plat::IVector<VNGamepadButtons>** value) override {
        return Call(value, [&] { return buttonIds_; });
    }
    HRESULT put_ButtonIds(plat::IVector<VNGamepadButtons>* value) override {
        return Call([&] { SetButtonIds(value); });
    }

    // The close body; a derived source's runs first, then calls this one.
    void OnClose() override;

protected:
    // What the members of IVNInputSource run; a derived source replaces them.
    // Every replacement of Attach records its target with SetTargetWindow.
    virtual bool Attach(plat::ICoreWindow* window);
    virtual void Reapply() {}
    virtual void Reset();
    virtual void Update();
    virtual int16_t InputState(int32_t port, int32_t device, int32_t index, int32_t id);

    // Hooks, in slot order.
    virtual void RaiseCommand(IVNInputSource* sender, IVNInputEventArgsPublicNonVirtuals* args);
    virtual void OnAttaching(plat::ICoreWindow*) {}  // before TargetWindow changes
    virtual void OnAttached() {}                     // after it changed
    virtual void OnStateReset() {}                   // end of Reset, StateLock not held
    virtual void OnInputModeChanged() {}
    virtual void OnFrameUpdate() {}  // in Update, StateLock held, before the turbo pass

    // Raises a new command with this source as the sender.
    void RaiseNewCommand(VNInputCommands command);
    IVNInputSource* AsInputSource() noexcept { return this; }

    // Guards the state block. Re-entrant on its own thread: CommandRaised handlers run
    // under it (key handlers raise while holding it) and may call back into the source.
    std::recursive_mutex& StateLock() const noexcept { return stateLock_; }

    // State block writers; the caller holds StateLock. A slot outside the block is
    // ignored, so no mapping can write beyond it.
    static bool IsSlot(int32_t slot) noexcept { return slot >= 0 && slot < kSlots; }
    static bool IsRawKeySlot(int32_t slot) noexcept { return slot >= 0 && slot < Engine::kRawKeySlots; }
    void SetButton(int32_t slot, int32_t value) noexcept;
    void SetRawKey(int32_t slot, int32_t value) noexcept;
    void SetTurboPhase(int32_t slot, int32_t phase) noexcept;
    void SetTurboLastFrame(int32_t slot, int64_t frame) noexcept;
    // Turbo slots now held: slot -> a value of the source that added it.
    std::map<int32_t, int32_t>& HeldTurbo() noexcept { return heldTurbo_; }
    // Every held turbo slot starts a new pulse, on at the next turbo pass.
    void RestartHeldTurbo() noexcept;

    int32_t InputMode() const noexcept { return inputMode_.load(std::memory_order_relaxed); }
    void SetInputMode(int32_t mode);
    int32_t TurboPeriod() const noexcept { return turboPeriod_.load(std::memory_order_relaxed); }
    int32_t Rotation() const noexcept { return rotation_.load(std::memory_order_relaxed); }
    bool IsEnabled() const noexcept { return enabled_.load(std::memory_order_relaxed); }
    int32_t FrameCounter() const noexcept { return frameCounter_.load(std::memory_order_relaxed); }
    ComPtr<plat::IVector<VNGamepadButtons>> ButtonIds() const { return buttonIds_; }

    bool IsAttached() const;
    ComPtr<plat::ICoreWindow> TargetWindow() const;
    void SetTargetWindow(plat::ICoreWindow* window);

private:
    void SetAttached(bool attached);
    void SetButtonIds(plat::IVector<VNGamepadButtons>* ids);
    void RunTurboPass(int64_t frame);

    rt::EventSource<Engine::CommandRaisedHandler> commandRaised_{this};
    std::atomic<int32_t> rotation_{0};
    // Read by InputState without a lock: relaxed atomics, a plain load on every target.
    std::array<std::atomic<int32_t>, kSlots> buttons_{};
    std::array<int32_t, kSlots> turboPhase_{};
    std::array<int64_t, kSlots> turboLastFrame_{};  // FrameCounter at the slot's last toggle; 0: never
    std::array<std::atomic<int32_t>, Engine::kRawKeySlots> rawKeys_{};
    mutable std::mutex windowLock_;  // guards targetWindow_ only
    ComPtr<plat::ICoreWindow> targetWindow_;
    std::atomic<int32_t> inputMode_{0};
    mutable std::recursive_mutex stateLock_;
    std::atomic<bool> enabled_{true};
    std::map<int32_t, int32_t> heldTurbo_;
    ComPtr<plat::IVector<VNGamepadButtons>> buttonIds_;  // the source's own, handed out as it is
    ComPtr<Engine::IVNTimerPublicNonVirtuals> timer_;    // kept, never read
    std::atomic<int32_t> turboPeriod_{2};                // UpdateFrame calls per turbo half-cycle
    std::atomic<int32_t> frameCounter_{0};               // the turbo clock
};

}  // namespace Velnar::Inputs
