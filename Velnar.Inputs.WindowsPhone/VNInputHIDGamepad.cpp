#include "VNInputHIDGamepad.h"

#include "VNGamepadEventArgs.h"
#include "VNInputHIDGamepadInfo.h"

#include <platform/Xaml.h>

#include <algorithm>
#include <limits>

namespace Velnar::Inputs {

namespace {

using GB = VNGamepadButtons;

constexpr uint16_t kGenericDesktopPage = 0x01;
constexpr uint16_t kButtonPage = 0x09;
constexpr uint16_t kConsumerPage = 0x0C;
constexpr uint16_t kGamepadUsage = 0x05;
constexpr uint16_t kJoystickUsage = 0x04;
constexpr uint16_t kXUsage = 0x30;
constexpr uint16_t kYUsage = 0x31;
constexpr uint16_t kHatUsage = 0x39;
constexpr uint16_t kFirstConsumerButton = 0x200;
constexpr uint16_t kLastConsumerButton = 0x23C;

// The buttons each hat position holds, 0 (up) to 7 clockwise.
constexpr std::array<std::array<GB, 2>, 8> kHatButtons = {{
    {GB::JOYPAD_UP, GB::JOYPAD_UP},
    {GB::JOYPAD_UP, GB::JOYPAD_RIGHT},
    {GB::JOYPAD_RIGHT, GB::JOYPAD_RIGHT},
    {GB::JOYPAD_RIGHT, GB::JOYPAD_DOWN},
    {GB::JOYPAD_DOWN, GB::JOYPAD_DOWN},
    {GB::JOYPAD_DOWN, GB::JOYPAD_LEFT},
    {GB::JOYPAD_LEFT, GB::JOYPAD_LEFT},
    {GB::JOYPAD_LEFT, GB::JOYPAD_UP},
}};

template <class T>
uint32_t SizeOf(plat::IVectorView<T>* view) {
    uint32_t size = 0;
    plat::ThrowIfFailed(view->get_Size(&size));
    return size;
}

uint32_t SizeOf(plat::IVector<int32_t>* vector) {
    uint32_t size = 0;
    if (vector) plat::ThrowIfFailed(vector->get_Size(&size));
    return size;
}

int32_t ElementOf(plat::IVector<int32_t>* vector, uint32_t index) {
    int32_t value = 0;
    plat::ThrowIfFailed(vector->GetAt(index, &value));
    return value;
}

void Set(std::array<int32_t, Engine::kButtonSlotsPerPort>& state, GB id) { state[static_cast<size_t>(id)] = 1; }

// The first description of a numeric input control of the generic desktop page, if the
// device has one.
ComPtr<plat::IHidNumericControlDescription> NumericOf(plat::IHidDevice* device, uint16_t usage) {
    ComPtr<plat::IVectorView<plat::IHidNumericControlDescription*>> found;
    plat::ThrowIfFailed(
        device->GetNumericControlDescriptions(plat::HidReportType::Input, kGenericDesktopPage, usage, found.Put()));
    ComPtr<plat::IHidNumericControlDescription> first;
    if (SizeOf(found.Get()) > 0) plat::ThrowIfFailed(found->GetAt(0, first.Put()));
    return first;
}

int64_t ValueOf(plat::IHidInputReport* report, plat::IHidNumericControlDescription* description) {
    ComPtr<plat::IHidNumericControl> control;
    plat::ThrowIfFailed(report->GetNumericControlByDescription(description, control.Put()));
    int64_t value = 0;
    if (control) plat::ThrowIfFailed(control->get_Value(&value));
    return value;
}

// Closing a device that is going away anyway: its failures change nothing.
void CloseQuietly(const ComPtr<plat::IHidDevice>& device) {
    if (auto closable = device.TryAs<plat::IClosable>()) closable->Close();
}

}  // namespace

int VNInputHIDGamepad::ScanIndex(uint16_t page, uint16_t usage) {
    if (page == kButtonPage && usage >= 1 && usage <= 32) return usage - 1;
    if (page == kConsumerPage && usage >= kFirstConsumerButton && usage <= kLastConsumerButton)
        return 32 + (usage - kFirstConsumerButton);
    return -1;
}

// Every step runs even when stopping the watchers fails; that failure is answered last.
void VNInputHIDGamepad::OnClose() {
    const HRESULT stopped = rt::Guard([&] { StopWatching(false); });
    {
        std::lock_guard lock(slotLock_);
        mappings_.clear();
        buttonOrder_.clear();
        turboOrder_.clear();
    }
    VNInputSource::OnClose();
    plat::ThrowIfFailed(stopped);
}

// Neither zeroes the frame counter nor calls the attach hooks.
bool VNInputHIDGamepad::Attach(plat::ICoreWindow* window) {
    SetTargetWindow(window);
    RefreshWatchers();
    return true;
}

// Detached: everything open is closed and the watchers stop. Attached: the state and
// the slots' states are cleared, the ports assigned anew, and missing watchers started;
// open devices stay open.
void VNInputHIDGamepad::RefreshWatchers() {
    if (!IsAttached()) {
        StopWatching(true);
        return;
    }
    Reset();
    {
        std::lock_guard state(StateLock());
        std::lock_guard lock(slotLock_);
        const bool swapped = swapPorts_.load(std::memory_order_relaxed) == 1;
        for (size_t i = 0; i < slots_.size(); ++i) {
            slots_[i].state.fill(0);
            slots_[i].pressed.reset();
            slots_[i].port = swapped ? static_cast<int32_t>(1 - i) : static_cast<int32_t>(i);
        }
    }
    StartWatching();
}

void VNInputHIDGamepad::StartWatching() {
    std::lock_guard lock(slotLock_);
    if (!gamepadWatcher_) gamepadWatcher_ = StartWatcher(kGenericDesktopPage, kGamepadUsage);
    if (!joystickWatcher_) joystickWatcher_ = StartWatcher(kGenericDesktopPage, kJoystickUsage);
}

// Kept only once started, so a failed start is tried again at the next refresh.
ComPtr<plat::IDeviceWatcher> VNInputHIDGamepad::StartWatcher(uint16_t usagePage, uint16_t usageId) {
    ComPtr<plat::IHidDeviceStatics> hid;
    plat::ThrowIfFailed(RoGetActivationFactory(plat::HStringReference(plat::kHidDeviceClass).Get(),
                                               plat::IHidDeviceStatics::iid, hid.PutVoid()));
    plat::HString selector;
    plat::ThrowIfFailed(hid->GetDeviceSelector(usagePage, usageId, selector.Put()));
    ComPtr<plat::IDeviceInformationStatics> enumeration;
    plat::ThrowIfFailed(RoGetActivationFactory(plat::HStringReference(plat::kDeviceInformationClass).Get(),
                                               plat::IDeviceInformationStatics::iid, enumeration.PutVoid()));
    ComPtr<plat::IDeviceWatcher> watcher;
    plat::ThrowIfFailed(enumeration->CreateWatcher(selector.Get(), watcher.Put()));
    EventRegistrationToken token{};
    plat::ThrowIfFailed(watcher->add_Added(
        rt::WeakHandler<plat::DeviceAddedHandler>(this, &VNInputHIDGamepad::OnDeviceAdded).Get(), &token));
    plat::ThrowIfFailed(watcher->add_Removed(
        rt::WeakHandler<plat::DeviceRemovedHandler>(this, &VNInputHIDGamepad::OnDeviceRemoved).Get(), &token));
    plat::ThrowIfFailed(watcher->Start());
    return watcher;
}

void VNInputHIDGamepad::StopWatching(bool raiseEvents) {
    ComPtr<plat::IDeviceWatcher> watchers[2];
    {
        PendingRaises raises(*this);
        std::lock_guard state(StateLock());
        std::lock_guard lock(slotLock_);
        for (Slot& slot : slots_) {
            if (!slot.connected) continue;
            ReleasePort(slot, raiseEvents ? &raises : nullptr);
            CloseSlot(slot);
        }
        openDevices_.clear();
        watchers[0] = std::move(gamepadWatcher_);
        watchers[1] = std::move(joystickWatcher_);
    }
    // Both are stopped whatever the first answers; the first failure is the caller's.
    HRESULT first = S_OK;
    for (const auto& watcher : watchers)
        if (watcher)
            if (HRESULT hr = watcher->Stop(); FAILED(hr) && SUCCEEDED(first)) first = hr;
    plat::ThrowIfFailed(first);
}

// The id is recorded as the watcher announces it, before the open is queued: a second
// Added for a device being opened starts no second open, and a Removed that arrives
// before the queued open runs gives it up, so a device plugged in again is opened afresh.
void VNInputHIDGamepad::OnDeviceAdded(plat::IDeviceWatcher*, plat::IDeviceInformation* info) {
    if (!info || IsClosed()) return;
    plat::HString idString;
    plat::ThrowIfFailed(info->get_Id(idString.Put()));
    const std::u16string id(idString.View());
    uint64_t ticket = 0;
    {
        std::lock_guard lock(slotLock_);
        if ((!gamepadWatcher_ && !joystickWatcher_) || openDevices_.contains(id)) return;
        ticket = ++lastTicket_;
        openDevices_.emplace(id, OpenDevice{nullptr, ticket});
    }
    HRESULT hr = rt::Guard([&] {
        ComPtr<plat::ICoreDispatcher> dispatcher;
        plat::ThrowIfFailed(Inner().As<plat::IDependencyObject>()->get_Dispatcher(dispatcher.Put()));
        // The work holds the source and the record until it has run.
        auto open = rt::MakeDelegate<plat::IDispatchedHandler>([self = ComPtr<VNInputHIDGamepad>(this),
                                                                record = ComPtr<plat::IDeviceInformation>(info), id,
                                                                ticket] { self->BeginOpen(record, id, ticket); });
        ComPtr<plat::IAsyncAction> action;  // not awaited
        plat::ThrowIfFailed(dispatcher->RunAsync(plat::CoreDispatcherPriority::High, open.Get(), action.Put()));
    });
    if (FAILED(hr)) {
        ForgetFailedOpen(id, ticket);
        plat::Throw(hr);
    }
}

void VNInputHIDGamepad::BeginOpen(const ComPtr<plat::IDeviceInformation>& info, const std::u16string& id,
                                  uint64_t ticket) {
    bool enabled = false;
    const bool wanted = !IsClosed() && SUCCEEDED(info->get_IsEnabled(&enabled)) && enabled &&
                        id.find(u"IG_") == std::u16string::npos;  // "IG_" devices are left alone
    {
        std::lock_guard lock(slotLock_);
        auto open = openDevices_.find(id);
        if (open == openDevices_.end() || open->second.ticket != ticket) return;  // given up on meanwhile
        if (!wanted) {
            openDevices_.erase(open);
            return;
        }
    }
    plat::HString idString(id);
    // Started and continued without the lock: a completion may run at once.
    HRESULT hr = rt::Guard([&] {
        ComPtr<plat::IHidDeviceStatics> hid;
        plat::ThrowIfFailed(RoGetActivationFactory(plat::HStringReference(plat::kHidDeviceClass).Get(),
                                                   plat::IHidDeviceStatics::iid, hid.PutVoid()));
        ComPtr<plat::IAsyncOperation<plat::IHidDevice*>> operation;
        plat::ThrowIfFailed(hid->FromIdAsync(idString.Get(), plat::FileAccessMode::Read, operation.Put()));
        auto completed = rt::MakeDelegate<plat::AsyncOperationCompletedHandler<plat::IHidDevice*>>(
            [self = ComPtr<VNInputHIDGamepad>(this), info, id, ticket](plat::IAsyncOperation<plat::IHidDevice*>* op,
                                                                       plat::AsyncStatus status) {
                self->OnOpened(op, status, info, id, ticket);
            });
        plat::ThrowIfFailed(operation->put_Completed(completed.Get()));
    });
    if (FAILED(hr)) ForgetFailedOpen(id, ticket);
}

void VNInputHIDGamepad::OnOpened(plat::IAsyncOperation<plat::IHidDevice*>* operation, plat::AsyncStatus status,
                                 const ComPtr<plat::IDeviceInformation>& info, const std::u16string& id,
                                 uint64_t ticket) {
    ComPtr<plat::IHidDevice> device;
    HRESULT hr = status == plat::AsyncStatus::Completed ? operation->GetResults(device.Put()) : E_FAIL;
    if (status == plat::AsyncStatus::Error)
        if (auto async = ComPtr<plat::IAsyncOperation<plat::IHidDevice*>>(operation).TryAs<plat::IAsyncInfo>())
            async->get_ErrorCode(&hr);
    if (SUCCEEDED(hr)) hr = rt::Guard([&] { SetUpDevice(device, info.Get(), id, ticket); });
    if (FAILED(hr)) ForgetFailedOpen(id, ticket);
}

void VNInputHIDGamepad::SetUpDevice(const ComPtr<plat::IHidDevice>& device, plat::IDeviceInformation* info,
                                    const std::u16string& id, uint64_t ticket) {
    PendingRaises raises(*this);
    std::lock_guard state(StateLock());
    std::lock_guard lock(slotLock_);
    auto open = openDevices_.find(id);
    // Given up on meanwhile (detached, removed, closed): the device is not wanted.
    const bool wanted = !IsClosed() && open != openDevices_.end() && open->second.ticket == ticket;
    if (!device) {
        if (wanted) openDevices_.erase(open);  // not recorded: a later Added tries again
        return;
    }
    auto slot = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.connected; });
    if (!wanted || slot == slots_.end()) {
        if (wanted) openDevices_.erase(open);
        CloseQuietly(device);
        return;
    }
    try {
        SetUpSlot(*slot, device, info);
    } catch (...) {
        CloseSlot(*slot);  // nothing half set up stays
        throw;
    }
    open->second.device = device;
    raises.GamepadsChanged(info);
}

void VNInputHIDGamepad::SetUpSlot(Slot& slot, const ComPtr<plat::IHidDevice>& device, plat::IDeviceInformation* info) {
    slot.device = device;
    slot.connected = true;
    slot.state.fill(0);
    slot.pressed.reset();
    plat::ThrowIfFailed(info->get_Name(slot.deviceName.Put()));
    plat::ThrowIfFailed(info->get_Id(slot.deviceId.Put()));

    slot.buttonNumbers.fill(0);
    int32_t n = 0;
    auto scan = [&](uint16_t page, uint16_t first, uint16_t last) {
        for (uint32_t u = first; u <= last; ++u) {
            ComPtr<plat::IVectorView<plat::IHidBooleanControlDescription*>> found;
            plat::ThrowIfFailed(device->GetBooleanControlDescriptions(plat::HidReportType::Input, page,
                                                                      static_cast<uint16_t>(u), found.Put()));
            if (SizeOf(found.Get()) > 0)
                slot.buttonNumbers[static_cast<size_t>(ScanIndex(page, static_cast<uint16_t>(u)))] = ++n;
        }
    };
    scan(kButtonPage, 1, 32);
    scan(kConsumerPage, kFirstConsumerButton, kLastConsumerButton);
    slot.buttonCount = n;

    // An axis whose range is empty or reversed has no centre: it is left out.
    auto axis = [&](uint16_t usage) {
        Axis a;
        auto description = NumericOf(device.Get(), usage);
        if (!description) return a;
        int32_t minimum = 0, maximum = 0;
        plat::ThrowIfFailed(description->get_LogicalMinimum(&minimum));
        plat::ThrowIfFailed(description->get_LogicalMaximum(&maximum));
        if (minimum >= maximum) return a;
        a.description = description;
        a.minimum = minimum;
        a.maximum = maximum;
        a.centre = (a.minimum + a.maximum) / 2;
        a.threshold = static_cast<int64_t>(static_cast<double>(a.maximum - a.minimum) * 0.5 * 0.75);
        return a;
    };
    slot.x = axis(kXUsage);
    slot.y = axis(kYUsage);
    slot.hat = NumericOf(device.Get(), kHatUsage);
    slot.mapping = &MappingOf(slot.deviceId.View());

    plat::ThrowIfFailed(device->add_InputReportReceived(
        rt::WeakHandler<plat::HidInputReportReceivedHandler>(this, &VNInputHIDGamepad::OnInputReportReceived).Get(),
        &slot.reportToken));
}

void VNInputHIDGamepad::ForgetFailedOpen(const std::u16string& id, uint64_t ticket) {
    std::lock_guard lock(slotLock_);
    if (auto open = openDevices_.find(id); open != openDevices_.end() && open->second.ticket == ticket)
        openDevices_.erase(open);
}

void VNInputHIDGamepad::OnDeviceRemoved(plat::IDeviceWatcher*, plat::IDeviceInformationUpdate* update) {
    if (!update) return;
    plat::HString id;
    plat::ThrowIfFailed(update->get_Id(id.Put()));
    PendingRaises raises(*this);
    std::lock_guard state(StateLock());
    std::lock_guard lock(slotLock_);
    if (IsClosed()) return;
    // An open under way is given up on: whatever it brings is closed.
    if (auto open = openDevices_.find(id.View()); open != openDevices_.end() && !open->second.device)
        openDevices_.erase(open);
    for (Slot& slot : slots_) {
        if (!slot.connected || slot.deviceId.View() != id.View()) continue;
        ReleasePort(slot, &raises);
        CloseSlot(slot);
        if (auto open = openDevices_.find(id.View()); open != openDevices_.end()) openDevices_.erase(open);
        raises.GamepadsChanged(update);
        return;
    }
}

void VNInputHIDGamepad::CloseSlot(Slot& slot) {
    if (slot.device) {
        slot.device->remove_InputReportReceived(slot.reportToken);
        CloseQuietly(slot.device);
    }
    slot.reportToken = {};
    slot.device = nullptr;
    slot.x = {};
    slot.y = {};
    slot.hat = nullptr;
    slot.connected = false;
    slot.buttonNumbers.fill(0);
    slot.pressed.reset();
}

// A device going away lets go of everything it held: each held button is released (as
// an event too, while they are raised), and the port's row and turbo slots are cleared.
void VNInputHIDGamepad::ReleasePort(Slot& slot, PendingRaises* raises) {
    if (raises && raiseButtonEvents_.load(std::memory_order_relaxed))
        for (int i = 0; i < kScanUsages; ++i)
            if (slot.pressed[static_cast<size_t>(i)])
                raises->Button(buttonReleased_, slot, slot.buttonNumbers[static_cast<size_t>(i)]);
    slot.pressed.reset();
    slot.state.fill(0);
    const int32_t base = slot.port * Engine::kButtonSlotsPerPort;
    for (int32_t i = 0; i < Engine::kButtonSlotsPerPort; ++i) {
        SetButton(base + i, 0);
        SetTurboPhase(base + i, 0);
        SetTurboLastFrame(base + i, 0);
    }
    auto& held = HeldTurbo();
    held.erase(held.lower_bound(base), held.lower_bound(base + Engine::kButtonSlotsPerPort));
}

void VNInputHIDGamepad::OnInputReportReceived(plat::IHidDevice* sender, plat::IHidInputReportReceivedEventArgs* args) {
    if (!sender || !args) return;
    ComPtr<plat::IHidInputReport> report;
    plat::ThrowIfFailed(args->get_Report(report.Put()));
    PendingRaises raises(*this);
    std::lock_guard state(StateLock());
    std::lock_guard lock(slotLock_);
    if (IsClosed() || !report) return;
    // Looked for with the locks held: a device closed meanwhile is no slot's.
    for (Slot& slot : slots_)
        if (slot.connected && slot.device.Get() == sender) return DecodeReport(slot, report.Get(), raises);
}

// The slot's state is rebuilt from the report: buttons, then the hat and the axes add
// to it. Turbo buttons held become held turbo slots of the slot's port.
void VNInputHIDGamepad::DecodeReport(Slot& slot, plat::IHidInputReport* report, PendingRaises& raises) {
    slot.state.fill(0);
    const Mapping& mapping = *slot.mapping;
    const bool events = raiseButtonEvents_.load(std::memory_order_relaxed);
    const UsageSet pressedBefore = slot.pressed;
    slot.pressed.reset();
    std::bitset<Engine::kButtonSlotsPerPort> turbo;
    std::array<int32_t, Engine::kButtonSlotsPerPort> holders{};  // the device button holding each

    ComPtr<plat::IVectorView<plat::IHidBooleanControl*>> active;
    plat::ThrowIfFailed(report->get_ActivatedBooleanControls(active.Put()));
    const uint32_t count = active ? SizeOf(active.Get()) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        ComPtr<plat::IHidBooleanControl> control;
        plat::ThrowIfFailed(active->GetAt(i, control.Put()));
        uint16_t page = 0, usage = 0;
        plat::ThrowIfFailed(control->get_UsagePage(&page));
        plat::ThrowIfFailed(control->get_UsageId(&usage));
        const int index = ScanIndex(page, usage);
        if (index < 0) continue;
        const auto u = static_cast<size_t>(index);
        const int32_t number = slot.buttonNumbers[u];
        if (number == 0) continue;
        // A number in both maps is a plain button only.
        if (auto plain = mapping.plain.find(number); plain != mapping.plain.end()) {
            if (IsButtonId(plain->second)) slot.state[static_cast<size_t>(plain->second)] = 1;
        } else if (auto held = mapping.turbo.find(number); held != mapping.turbo.end()) {
            if (IsButtonId(held->second)) {
                turbo.set(static_cast<size_t>(held->second));
                holders[static_cast<size_t>(held->second)] = number;
            }
        }
        if (events && !slot.pressed[u]) {
            slot.pressed.set(u);
            if (!pressedBefore[u]) raises.Button(buttonPressed_, slot, number);
        }
    }
    ApplyTurbo(slot, turbo, holders);
    if (events)
        for (int i = 0; i < kScanUsages; ++i) {
            const auto u = static_cast<size_t>(i);
            if (pressedBefore[u] && !slot.pressed[u]) raises.Button(buttonReleased_, slot, slot.buttonNumbers[u]);
        }

    if (slot.hat) {
        const int64_t v = ValueOf(report, slot.hat.Get());
        if (v >= 0 && v < static_cast<int64_t>(kHatButtons.size()))
            for (GB id : kHatButtons[static_cast<size_t>(v)]) Set(slot.state, id);
    }
    // A value outside the range counts as its nearer end, so the difference stays
    // within 33 bits.
    auto offset = [&](const Axis& a) {
        return std::clamp(ValueOf(report, a.description.Get()), a.minimum, a.maximum) - a.centre;
    };
    if (slot.x.description) {
        const int64_t d = offset(slot.x);
        if (d > slot.x.threshold)
            Set(slot.state, GB::JOYPAD_RIGHT);
        else if (d < -slot.x.threshold)
            Set(slot.state, GB::JOYPAD_LEFT);
    }
    if (slot.y.description) {
        const int64_t d = offset(slot.y);
        if (d > slot.y.threshold)
            Set(slot.state, GB::JOYPAD_DOWN);
        else if (d < -slot.y.threshold)
            Set(slot.state, GB::JOYPAD_UP);
    }
}

// Only the keys of the slot's own port are rebuilt: the other device's held turbo
// buttons stay. A change of the held set restarts every held pulse, on at the next pass;
// an unchanged set lets the pulses run on (and allocates nothing).
void VNInputHIDGamepad::ApplyTurbo(const Slot& slot, const std::bitset<Engine::kButtonSlotsPerPort>& held,
                                   const std::array<int32_t, Engine::kButtonSlotsPerPort>& holders) {
    auto& keys = HeldTurbo();
    const int32_t base = slot.port * Engine::kButtonSlotsPerPort;
    std::bitset<Engine::kButtonSlotsPerPort> kept;
    bool changed = false;
    for (auto it = keys.lower_bound(base); it != keys.end() && it->first < base + Engine::kButtonSlotsPerPort;) {
        const auto id = static_cast<size_t>(it->first - base);
        if (held[id]) {
            it->second = holders[id];
            kept.set(id);
            ++it;
        } else {
            SetTurboPhase(it->first, 0);
            SetTurboLastFrame(it->first, 0);
            it = keys.erase(it);
            changed = true;
        }
    }
    for (size_t id = 0; id < held.size(); ++id)
        if (held[id] && !kept[id]) {
            keys.emplace(base + static_cast<int32_t>(id), holders[id]);
            changed = true;
        }
    if (changed) RestartHeldTurbo();
}

void VNInputHIDGamepad::RaiseButton(rt::EventSource<GamepadButtonHandler>& event, const plat::HString& deviceId,
                                    int32_t number) {
    event.Raise(AsSourceObject(), rt::Make<VNGamepadEventArgs>(deviceId, number).Get());
}

void VNInputHIDGamepad::RaiseGamepadsChanged(IInspectable* args) {
    // A handler's failure does not undo the change it was told of.
    rt::Guard([&] { gamepadsChanged_.Raise(AsSourceObject(), args); });
}

// The id is shared, not copied: collecting allocates nothing.
void VNInputHIDGamepad::PendingRaises::Button(rt::EventSource<GamepadButtonHandler>& event, const Slot& slot,
                                              int32_t number) {
    Raise& raise = raises_.at(count_);
    raise.button = &event;
    raise.deviceId = slot.deviceId;
    raise.number = number;
    ++count_;
}

void VNInputHIDGamepad::PendingRaises::GamepadsChanged(IInspectable* args) {
    raises_.at(count_).args = args;
    ++count_;
}

// Each handler's failure is swallowed: the state it was told of is complete, and the
// raises after it still happen.
VNInputHIDGamepad::PendingRaises::~PendingRaises() {
    for (size_t i = 0; i < count_; ++i) {
        Raise& raise = raises_[i];
        if (raise.button)
            rt::Guard([&] { source_.RaiseButton(*raise.button, raise.deviceId, raise.number); });
        else
            source_.RaiseGamepadsChanged(raise.args.Get());
    }
}

void VNInputHIDGamepad::OnFrameUpdate() {
    if (!IsAttached() || InputMode() != 0) return;
    std::lock_guard lock(slotLock_);
    for (const Slot& slot : slots_) {
        if (!slot.connected) continue;
        const int32_t base = slot.port * Engine::kButtonSlotsPerPort;
        for (int32_t i = 0; i < Engine::kButtonSlotsPerPort; ++i)
            SetButton(base + i, slot.state[static_cast<size_t>(i)]);
    }
}

ComPtr<plat::IVector<IVNInputHIDGamepadInfoPublicNonVirtuals*>> VNInputHIDGamepad::Gamepads() {
    std::array<ComPtr<VNInputHIDGamepadInfo>, 2> entries = {rt::Make<VNInputHIDGamepadInfo>(),
                                                            rt::Make<VNInputHIDGamepadInfo>()};
    {
        std::lock_guard lock(slotLock_);
        for (const Slot& slot : slots_) {
            VNInputHIDGamepadInfo& entry = *entries[static_cast<size_t>(slot.port)];
            if (!slot.connected) {
                plat::ThrowIfFailed(entry.put_DeviceId(nullptr));
                plat::ThrowIfFailed(entry.put_DeviceName(nullptr));
                continue;
            }
            plat::ThrowIfFailed(entry.put_DeviceId(slot.deviceId.Get()));
            plat::ThrowIfFailed(entry.put_ButtonCount(slot.buttonCount));
            plat::ThrowIfFailed(entry.put_DeviceName(slot.deviceName.Get()));
        }
    }
    auto list = rt::Make<rt::Vector<IVNInputHIDGamepadInfoPublicNonVirtuals*>>();
    for (const auto& entry : entries) plat::ThrowIfFailed(list->Append(entry.Get()));
    return list;
}

// A failure while reading leaves the elements read before it.
void VNInputHIDGamepad::ReplaceOrder(std::vector<int32_t>& order, plat::IVector<int32_t>* elements) {
    std::lock_guard lock(slotLock_);
    order.clear();
    for (uint32_t i = 0; i < SizeOf(elements); ++i) order.push_back(ElementOf(elements, i));
}

void VNInputHIDGamepad::ReplaceDeviceMapping(std::u16string_view deviceId, plat::IVector<int32_t>* buttonNumbers) {
    std::lock_guard lock(slotLock_);
    const uint32_t n = SizeOf(buttonNumbers);
    Mapping& mapping = mappings_.try_emplace(std::u16string(deviceId)).first->second;
    uint32_t i = 0;
    mapping.plain.clear();
    for (int32_t id : buttonOrder_)
        if (i < n) mapping.plain.insert_or_assign(ElementOf(buttonNumbers, i++), id);
    mapping.turbo.clear();
    for (int32_t id : turboOrder_)
        if (i < n) mapping.turbo.insert_or_assign(ElementOf(buttonNumbers, i++), id);
}

// Device buttons 1, 2, ... get the button order's ids, then the turbo order's.
const VNInputHIDGamepad::Mapping& VNInputHIDGamepad::MappingOf(std::u16string_view deviceId) {
    auto [it, made] = mappings_.try_emplace(std::u16string(deviceId));
    if (made) {
        int32_t k = 0;
        for (int32_t id : buttonOrder_) it->second.plain.emplace(++k, id);
        for (int32_t id : turboOrder_) it->second.turbo.emplace(++k, id);
    }
    return it->second;
}

}  // namespace Velnar::Inputs
