#pragma once

#include <Velnar/Inputs/InputInterfaces.h>

#include <runtime/Factories.h>

namespace Velnar::Inputs {

// The device on one port, as VNInputHIDGamepad::Gamepads describes it. Plain data:
// nothing reads a record after it was handed out.
class VNInputHIDGamepadInfo final : public rt::Object<VNInputHIDGamepadInfo, IVNInputHIDGamepadInfoPublicNonVirtuals> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Inputs.VNInputHIDGamepadInfo";
    using Factory = rt::PlainFactory<VNInputHIDGamepadInfo>;

    HRESULT get_DeviceName(HSTRING* value) override { return Get(value, deviceName_); }
    HRESULT put_DeviceName(HSTRING value) override {
        return Call([&] { deviceName_ = plat::HString::Duplicate(value); });
    }
    HRESULT get_DeviceId(HSTRING* value) override { return Get(value, deviceId_); }
    HRESULT put_DeviceId(HSTRING value) override {
        return Call([&] { deviceId_ = plat::HString::Duplicate(value); });
    }
    HRESULT get_ButtonCount(int32_t* value) override { return Get(value, buttonCount_); }
    HRESULT put_ButtonCount(int32_t value) override {
        return Call([&] { buttonCount_ = value; });
    }

private:
    plat::HString deviceName_;
    plat::HString deviceId_;
    int32_t buttonCount_ = 0;
};

}  // namespace Velnar::Inputs
