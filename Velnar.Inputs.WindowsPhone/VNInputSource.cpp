#include "VNInputSource.h"

#include <platform/Activation.h>
#include <platform/Xaml.h>

namespace Velnar::Inputs {

namespace {

ComPtr<IInspectable> ActivateByName(const plat::HStringReference& name) {
    ComPtr<plat::IActivationFactory> factory;
    plat::ThrowIfFailed(RoGetActivationFactory(name.Get(), plat::IActivationFactory::iid, factory.PutVoid()));
    ComPtr<IInspectable> object;
    plat::ThrowIfFailed(factory->ActivateInstance(object.Put()));
    return object;
}

}  // namespace

ComPtr<IVNInputEventArgsPublicNonVirtuals> ActivateInputEventArgs() {
    // An object without the interface fails the command with E_NOINTERFACE.
    return ActivateByName(plat::HStringReference(u"Velnar.Engine.VNInputEventArgs"))
        .As<IVNInputEventArgsPublicNonVirtuals>();
}

VNInputSource::VNInputSource() {
    ComposeOver<plat::IDependencyObjectFactory>(plat::kDependencyObjectClass);
    // The engine component must be there; an object without the stopwatch's interface
    // only leaves the timer empty.
    timer_ =
        ActivateByName(plat::HStringReference(u"Velnar.Engine.VNTimer")).TryAs<Engine::IVNTimerPublicNonVirtuals>();
    buttonIds_ = rt::Make<rt::Vector<VNGamepadButtons>>();
    Reset();  // the base's own: derived parts are not built yet
}

void VNInputSource::OnClose() {
    {
        std::lock_guard lock(stateLock_);
        heldTurbo_.clear();
    }
    // buttonIds_ and timer_ stay until the destructor: a member that passed its closed check
    // may still read them, and neither holds anything that refers back to the source.
    SetTargetWindow(nullptr);
}

bool VNInputSource::Attach(plat::ICoreWindow* window) {
    OnAttaching(window);
    SetTargetWindow(window);
    frameCounter_.store(0, std::memory_order_relaxed);
    OnAttached();
    return true;
}

void VNInputSource::Reset() {
    {
        // Key handlers write the same state on the UI thread.
        std::lock_guard lock(stateLock_);
        for (auto& b : buttons_) b.store(0, std::memory_order_relaxed);
        turboPhase_.fill(0);
        turboLastFrame_.fill(0);
        for (auto& r : rawKeys_) r.store(0, std::memory_order_relaxed);
        heldTurbo_.clear();
        frameCounter_.store(0, std::memory_order_relaxed);
    }
    OnStateReset();
}

void VNInputSource::Update() {
    if (!IsEnabled()) {
        Reset();
        return;
    }
    std::lock_guard lock(stateLock_);
    // Wraps after 2^31 frames instead of overflowing.
    frameCounter_.store(static_cast<int32_t>(static_cast<uint32_t>(FrameCounter()) + 1u), std::memory_order_relaxed);
    OnFrameUpdate();
    RunTurboPass(FrameCounter());
}

// Each held slot is on for TurboPeriod frames, then off for as many; a slot whose last
// toggle is 0 switches on at the first pass at least TurboPeriod frames from 0.
void VNInputSource::RunTurboPass(int64_t frame) {
    const int32_t period = TurboPeriod();
    for (const auto& [slot, holder] : heldTurbo_) {
        if (!IsSlot(slot)) continue;
        const auto k = static_cast<size_t>(slot);
        if (frame - turboLastFrame_[k] < period) {
            // The off phase leaves the slot alone: another writer's 1 stays.
            if (turboPhase_[k] != 0) buttons_[k].store(turboPhase_[k], std::memory_order_relaxed);
            continue;
        }
        turboPhase_[k] = turboLastFrame_[k] == 0 ? 1 : 1 - turboPhase_[k];
        buttons_[k].store(turboPhase_[k], std::memory_order_relaxed);
        turboLastFrame_[k] = frame;
    }
}

int16_t VNInputSource::InputState(int32_t port, int32_t device, int32_t, int32_t id) {
    // The slot's low 16 bits; anything outside the state block answers 0.
    if (device == Engine::kDeviceRawKeys)
        return IsRawKeySlot(id)
                   ? static_cast<int16_t>(rawKeys_[static_cast<size_t>(id)].load(std::memory_order_relaxed))
                   : 0;
    if (port < 0 || port >= Engine::kPorts || id < 0 || id >= Engine::kButtonSlotsPerPort) return 0;
    return static_cast<int16_t>(
        buttons_[static_cast<size_t>(port * Engine::kButtonSlotsPerPort + id)].load(std::memory_order_relaxed));
}

void VNInputSource::RaiseCommand(IVNInputSource* sender, IVNInputEventArgsPublicNonVirtuals* args) {
    commandRaised_.Raise(sender, args);
}

void VNInputSource::RaiseNewCommand(VNInputCommands command) {
    auto args = ActivateInputEventArgs();
    plat::ThrowIfFailed(args->put_Command(command));
    RaiseCommand(AsInputSource(), args.Get());
}

void VNInputSource::SetButton(int32_t slot, int32_t value) noexcept {
    if (IsSlot(slot)) buttons_[static_cast<size_t>(slot)].store(value, std::memory_order_relaxed);
}

void VNInputSource::SetRawKey(int32_t slot, int32_t value) noexcept {
    if (IsRawKeySlot(slot)) rawKeys_[static_cast<size_t>(slot)].store(value, std::memory_order_relaxed);
}

void VNInputSource::SetTurboPhase(int32_t slot, int32_t phase) noexcept {
    if (IsSlot(slot)) turboPhase_[static_cast<size_t>(slot)] = phase;
}

void VNInputSource::SetTurboLastFrame(int32_t slot, int64_t frame) noexcept {
    if (IsSlot(slot)) turboLastFrame_[static_cast<size_t>(slot)] = frame;
}

void VNInputSource::RestartHeldTurbo() noexcept {
    for (const auto& held : heldTurbo_) SetTurboLastFrame(held.first, 0);
}

void VNInputSource::SetInputMode(int32_t mode) {
    inputMode_.store(mode, std::memory_order_relaxed);
    OnInputModeChanged();
}

bool VNInputSource::IsAttached() const {
    std::lock_guard lock(windowLock_);
    return targetWindow_ != nullptr;
}

ComPtr<plat::ICoreWindow> VNInputSource::TargetWindow() const {
    std::lock_guard lock(windowLock_);
    return targetWindow_;
}

void VNInputSource::SetTargetWindow(plat::ICoreWindow* window) {
    ComPtr<plat::ICoreWindow> previous(window);  // released outside the lock
    std::lock_guard lock(windowLock_);
    std::swap(previous, targetWindow_);
}

void VNInputSource::SetAttached(bool attached) {
    if (IsAttached() == attached) return;
    ComPtr<plat::ICoreWindow> window;
    if (attached) plat::ThrowIfFailed(plat::CoreWindow::GetForCurrentThread(window.Put()));
    Attach(window.Get());
}

void VNInputSource::SetButtonIds(plat::IVector<VNGamepadButtons>* ids) {
    // Assigning the source its own vector would otherwise empty it.
    if (plat::SameObject(ids, buttonIds_.Get())) return;
    plat::ThrowIfFailed(buttonIds_->Clear());
    if (!ids) return;
    uint32_t size = 0;
    plat::ThrowIfFailed(ids->get_Size(&size));
    for (uint32_t i = 0; i < size; ++i) {
        VNGamepadButtons id{};
        plat::ThrowIfFailed(ids->GetAt(i, &id));
        plat::ThrowIfFailed(buttonIds_->Append(id));
    }
}

}  // namespace Velnar::Inputs
