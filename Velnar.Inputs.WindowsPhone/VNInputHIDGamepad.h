#pragma once

#include "VNInputSource.h"

#include <platform/DeviceEnumeration.h>
#include <platform/Hid.h>

#include <array>
#include <bitset>
#include <map>
#include <string>
#include <vector>

namespace Velnar::Inputs {

// HID game pads (usage page 1, usage 5) and joysticks (1, 4) as input: while attached
// the source watches for them, opens at most two and gives each a slot; each report of
// a device rebuilds its slot's state, which UpdateFrame copies into the slot's port.
//
// Locks: StateLock (the base's) before slotLock_, never the reverse. slotLock_ guards
// the slots, the open devices, the mappings, the orders and the watchers. Reports hold
// both; so do set-up, removal, detaching and the per-frame copy, so a slot is never seen
// half changed. Events decided with the locks held are collected and raised once both
// are released, in the order decided, after the state is complete: a handler may call
// back into the source, and its failure is swallowed. The platform never waits for a
// handler, so its calls may be made with the locks held.
class VNInputHIDGamepad final
    : public rt::Extends<VNInputHIDGamepad, VNInputSource, IVNInputHIDGamepadPublicNonVirtuals,
                         IVNInputHIDGamepadProtectedNonVirtuals> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Inputs.VNInputHIDGamepad";
    using Factory = rt::StaticsFactory<VNInputHIDGamepad, IVNInputHIDGamepadStatics>;

    HRESULT get_Gamepads(plat::IVector<IVNInputHIDGamepadInfoPublicNonVirtuals*>** value) override {
        return Call(value, [&] { return Gamepads(); });
    }
    HRESULT get_RaiseButtonEvents(bool* value) override {
        return Call(value, [&] { return raiseButtonEvents_.load(std::memory_order_relaxed); });
    }
    HRESULT put_RaiseButtonEvents(bool value) override {
        return Call([&] { raiseButtonEvents_.store(value, std::memory_order_relaxed); });
    }
    HRESULT get_SwapPorts(int32_t* value) override {
        return Call(value, [&] { return swapPorts_.load(std::memory_order_relaxed); });
    }
    HRESULT put_SwapPorts(int32_t value) override {
        return Call([&] { swapPorts_.store(value, std::memory_order_relaxed); });
    }
    HRESULT add_GamepadsChanged(GamepadsChangedHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] { return gamepadsChanged_.Add(handler); });
    }
    HRESULT remove_GamepadsChanged(EventRegistrationToken token) override {
        return Call([&] { gamepadsChanged_.Remove(token); });
    }
    HRESULT add_ButtonPressed(GamepadButtonHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] { return buttonPressed_.Add(handler); });
    }
    HRESULT remove_ButtonPressed(EventRegistrationToken token) override {
        return Call([&] { buttonPressed_.Remove(token); });
    }
    HRESULT add_ButtonReleased(GamepadButtonHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] { return buttonReleased_.Add(handler); });
    }
    HRESULT remove_ButtonReleased(EventRegistrationToken token) override {
        return Call([&] { buttonReleased_.Remove(token); });
    }
    HRESULT SetButtonOrder(plat::IVector<int32_t>* order) override {
        return Call([&] { ReplaceOrder(buttonOrder_, order); });
    }
    HRESULT SetTurboOrder(plat::IVector<int32_t>* order) override {
        return Call([&] { ReplaceOrder(turboOrder_, order); });
    }
    HRESULT SetDeviceMapping(HSTRING deviceId, plat::IVector<int32_t>* buttonNumbers) override {
        return Call([&] { ReplaceDeviceMapping(plat::View(deviceId), buttonNumbers); });
    }

    // Detaches first: no watcher, device or report handler outlives the source.
    void OnClose() override;

protected:
    bool Attach(plat::ICoreWindow* window) override;
    void Reapply() override { RefreshWatchers(); }
    void OnFrameUpdate() override;

private:
    // Usages 1 to 32 of the button page, then 0x200 to 0x23C of the consumer page: the
    // order in which a device's buttons are numbered.
    static constexpr int kScanUsages = 32 + 61;
    using UsageSet = std::bitset<kScanUsages>;  // by scan index

    // Device button number -> button id, plain and turbo, of one device id.
    struct Mapping {
        std::map<int32_t, int32_t> plain;
        std::map<int32_t, int32_t> turbo;
    };

    // An X or Y axis with a usable range (minimum below maximum), its midpoint and
    // dead zone in 64 bits.
    struct Axis {
        ComPtr<plat::IHidNumericControlDescription> description;
        int64_t minimum = 0;
        int64_t maximum = 0;
        int64_t centre = 0;
        int64_t threshold = 0;
    };

    struct Slot {
        int32_t buttonCount = 0;
        UsageSet pressed;                                  // active in the last report; kept while RaiseButtonEvents
        std::array<int32_t, kScanUsages> buttonNumbers{};  // 0: the device lacks the usage
        int32_t port = 0;
        bool connected = false;
        std::array<int32_t, Engine::kButtonSlotsPerPort> state{};
        plat::HString deviceName;
        plat::HString deviceId;
        EventRegistrationToken reportToken{};
        ComPtr<plat::IHidDevice> device;
        Axis x;
        Axis y;
        ComPtr<plat::IHidNumericControlDescription> hat;
        const Mapping* mapping = nullptr;  // the entry of deviceId; entries are never removed
    };

    // An id being opened (device null) or open, with the ticket of the open that
    // recorded it, so that an open that was given up on cannot fill a slot.
    struct OpenDevice {
        ComPtr<plat::IHidDevice> device;
        uint64_t ticket = 0;
    };

    // Events decided with the locks held. Declared before the lock guards, so that its
    // destructor raises them once the guards have released the locks, also when a
    // failure leaves the scope. Room for a release of every usage of both slots and one
    // GamepadsChanged: nothing is allocated to collect them.
    class PendingRaises {
    public:
        explicit PendingRaises(VNInputHIDGamepad& source) noexcept : source_(source) {}
        PendingRaises(const PendingRaises&) = delete;
        PendingRaises& operator=(const PendingRaises&) = delete;
        ~PendingRaises();
        void Button(rt::EventSource<GamepadButtonHandler>& event, const Slot& slot, int32_t number);
        void GamepadsChanged(IInspectable* args);

    private:
        struct Raise {
            rt::EventSource<GamepadButtonHandler>* button = nullptr;  // null: GamepadsChanged
            plat::HString deviceId;
            int32_t number = 0;
            ComPtr<IInspectable> args;
        };
        VNInputHIDGamepad& source_;
        std::array<Raise, 2 * kScanUsages + 1> raises_;
        size_t count_ = 0;
    };

    static int ScanIndex(uint16_t page, uint16_t usage);
    static bool IsButtonId(int32_t id) { return id >= 0 && id < Engine::kButtonSlotsPerPort; }

    ComPtr<plat::IVector<IVNInputHIDGamepadInfoPublicNonVirtuals*>> Gamepads();
    void ReplaceOrder(std::vector<int32_t>& order, plat::IVector<int32_t>* elements);
    void ReplaceDeviceMapping(std::u16string_view deviceId, plat::IVector<int32_t>* buttonNumbers);
    // slotLock_ held: the id's entry, made from the orders when the id is new.
    const Mapping& MappingOf(std::u16string_view deviceId);

    void RefreshWatchers();
    void StartWatching();
    // Closes both slots (releasing their ports), forgets the open devices and stops the
    // watchers; events only when detaching, not when closing.
    void StopWatching(bool raiseEvents);
    ComPtr<plat::IDeviceWatcher> StartWatcher(uint16_t usagePage, uint16_t usageId);

    // Watcher threads.
    void OnDeviceAdded(plat::IDeviceWatcher* watcher, plat::IDeviceInformation* info);
    void OnDeviceRemoved(plat::IDeviceWatcher* watcher, plat::IDeviceInformationUpdate* update);
    // UI thread.
    void BeginOpen(const ComPtr<plat::IDeviceInformation>& info, const std::u16string& id, uint64_t ticket);
    void OnOpened(plat::IAsyncOperation<plat::IHidDevice*>* operation, plat::AsyncStatus status,
                  const ComPtr<plat::IDeviceInformation>& info, const std::u16string& id, uint64_t ticket);
    void SetUpDevice(const ComPtr<plat::IHidDevice>& device, plat::IDeviceInformation* info, const std::u16string& id,
                     uint64_t ticket);
    void SetUpSlot(Slot& slot, const ComPtr<plat::IHidDevice>& device, plat::IDeviceInformation* info);
    void ForgetFailedOpen(const std::u16string& id, uint64_t ticket);
    // Report threads.
    void OnInputReportReceived(plat::IHidDevice* sender, plat::IHidInputReportReceivedEventArgs* args);
    void DecodeReport(Slot& slot, plat::IHidInputReport* report, PendingRaises& raises);
    void ApplyTurbo(const Slot& slot, const std::bitset<Engine::kButtonSlotsPerPort>& held,
                    const std::array<int32_t, Engine::kButtonSlotsPerPort>& holders);

    // Both locks held.
    void CloseSlot(Slot& slot);
    // The releases go to raises; none when it is null.
    void ReleasePort(Slot& slot, PendingRaises* raises);

    // No lock held.
    void RaiseButton(rt::EventSource<GamepadButtonHandler>& event, const plat::HString& deviceId, int32_t number);
    void RaiseGamepadsChanged(IInspectable* args);
    IVNInputSourcePublicNonVirtuals* AsSourceObject() noexcept { return this; }

    rt::EventSource<GamepadsChangedHandler> gamepadsChanged_{this};
    rt::EventSource<GamepadButtonHandler> buttonPressed_{this};
    rt::EventSource<GamepadButtonHandler> buttonReleased_{this};
    std::atomic<bool> raiseButtonEvents_{false};  // read by reports without a lock
    std::atomic<int32_t> swapPorts_{0};
    std::map<std::u16string, Mapping, std::less<>> mappings_;     // by device id, ordinal
    std::vector<int32_t> buttonOrder_{0, 8, 1, 9, 10, 11, 2, 3};  // B, A, Y, X, L, R, SELECT, START
    std::vector<int32_t> turboOrder_;
    std::array<Slot, 2> slots_;
    std::mutex slotLock_;
    ComPtr<plat::IDeviceWatcher> gamepadWatcher_;
    ComPtr<plat::IDeviceWatcher> joystickWatcher_;
    std::map<std::u16string, OpenDevice, std::less<>> openDevices_;
    uint64_t lastTicket_ = 0;
};

}  // namespace Velnar::Inputs
