#pragma once

#include "VNInputSource.h"

#include <array>

namespace Velnar::Inputs {

class VNInputTouchpad;

// The keyboard and the on-screen pad as one source: the broadcast members reach both
// process-wide children, in that order; their commands are raised again as the
// controller's own, with the child as sender; the light gun (device 4) is the pad's, and
// every other device answers what either child reports. It takes no lock of its own.
class VNInputController final
    : public rt::Extends<VNInputController, VNInputSource, IVNInputControllerPublicNonVirtuals> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Inputs.VNInputController";
    using Factory = rt::StaticsFactory<VNInputController, IVNInputControllerStatics>;

    VNInputController();

protected:
    bool Attach(plat::ICoreWindow* window) override;
    void Reapply() override;
    void Reset() override;
    void Update() override;
    int16_t InputState(int32_t port, int32_t device, int32_t index, int32_t id) override;
    void OnInputModeChanged() override;

private:
    void OnSourceCommandRaised(IVNInputSource* sender, IVNInputEventArgsPublicNonVirtuals* args);

    // The keyboard's and the pad's Instance; fixed for the controller's life and kept past
    // Close (a member on another thread that passed its closed check still reads them).
    // They hold the controller only weakly.
    std::array<ComPtr<IVNInputSource>, 2> sources_;
    ComPtr<IVNInputTouchpadPublicNonVirtuals> lightGun_;  // the pad, for device 4
};

}  // namespace Velnar::Inputs
