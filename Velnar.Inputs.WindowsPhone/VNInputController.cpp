#include "VNInputController.h"

#include "VNInputKeyboard.h"
#include "VNInputTouchpad.h"

namespace Velnar::Inputs {

VNInputController::VNInputController() {
    auto keyboard = rt::ProcessInstance<VNInputKeyboard>();
    auto pad = rt::ProcessInstance<VNInputTouchpad>();
    sources_ = {ComPtr<IVNInputSource>(keyboard.Get()), ComPtr<IVNInputSource>(pad.Get())};
    lightGun_ = ComPtr<IVNInputTouchpadPublicNonVirtuals>(pad.Get());
    // The handlers hold the controller weakly and are never removed: a child drops them
    // at its first raise after the controller is gone. Should the second registration
    // fail, the first goes again, so no child keeps a handler of an unmade controller.
    std::array<EventRegistrationToken, 2> tokens{};
    for (size_t i = 0; i < sources_.size(); ++i) {
        const HRESULT hr = sources_[i]->add_CommandRaised(
            rt::WeakHandler<Engine::CommandRaisedHandler>(this, &VNInputController::OnSourceCommandRaised).Get(),
            &tokens[i]);
        if (FAILED(hr)) {
            for (size_t j = 0; j < i; ++j) sources_[j]->remove_CommandRaised(tokens[j]);
            plat::Throw(hr);
        }
    }
}

bool VNInputController::Attach(plat::ICoreWindow* window) {
    SetTargetWindow(window);
    for (auto& source : sources_) {
        bool attached = false;
        plat::ThrowIfFailed(source->AttachWindow(window, &attached));
        if (!attached) return false;
    }
    return true;
}

void VNInputController::Reapply() {
    for (auto& source : sources_) plat::ThrowIfFailed(source->ReapplyMapping());
}

// The children only: the controller's own state block stays as it was made.
void VNInputController::Reset() {
    for (auto& source : sources_) plat::ThrowIfFailed(source->ResetState());
}

// No frame of its own, no turbo pass, no lock.
void VNInputController::Update() {
    for (auto& source : sources_) plat::ThrowIfFailed(source->UpdateFrame());
}

int16_t VNInputController::InputState(int32_t port, int32_t device, int32_t index, int32_t id) {
    if (device == Engine::kDeviceLightGun) {
        switch (id) {
            case 0: {
                int32_t x = 0;
                plat::ThrowIfFailed(lightGun_->get_PointerX(&x));
                return static_cast<int16_t>(x);
            }
            case 1: {
                int32_t y = 0;
                plat::ThrowIfFailed(lightGun_->get_PointerY(&y));
                return static_cast<int16_t>(y);
            }
            case 2: {
                bool pressed = false;
                plat::ThrowIfFailed(lightGun_->get_IsPointerPressed(&pressed));
                return pressed ? 1 : 0;
            }
            default: return 0;
        }
    }
    int16_t merged = 0;
    for (auto& source : sources_) {
        int16_t state = 0;
        plat::ThrowIfFailed(source->GetInputState(port, device, index, id, &state));
        merged = static_cast<int16_t>(merged | state);
    }
    return merged;
}

void VNInputController::OnInputModeChanged() {
    const int32_t mode = InputMode();
    for (auto& source : sources_) plat::ThrowIfFailed(source->put_InputMode(mode));
}

void VNInputController::OnSourceCommandRaised(IVNInputSource* sender, IVNInputEventArgsPublicNonVirtuals* args) {
    RaiseCommand(sender, args);
}

}  // namespace Velnar::Inputs
