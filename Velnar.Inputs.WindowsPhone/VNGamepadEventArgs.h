/*
 * Pairs a device id with a button number in one runtime object, filled either at construction or
 * afterwards through the property setters.
 */
#pragma once

#include <Velnar/Inputs/InputInterfaces.h>

#include <runtime/Factories.h>

namespace Velnar::Inputs {

// Carries one device button through ButtonPressed and ButtonReleased.
class VNGamepadEventArgs final : public rt::Object<VNGamepadEventArgs, IVNGamepadEventArgsPublicNonVirtuals> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Inputs.VNGamepadEventArgs";
    using Factory = rt::PlainFactory<VNGamepadEventArgs>;

    // Until the setters run, such an object reads as button 0 with an empty device id.
    VNGamepadEventArgs() = default;
    VNGamepadEventArgs(plat::HString deviceId, int32_t buttonNumber)
        : deviceId_(std::move(deviceId)), buttonNumber_(buttonNumber) {}

    HRESULT get_DeviceId(HSTRING* value) override { return Get(value, deviceId_); }
    HRESULT put_DeviceId(HSTRING value) override {
        // The caller still owns the handle it passed in, so the field keeps its own duplicate.
        return Call([&] { deviceId_ = plat::HString::Duplicate(value); });
    }
    HRESULT get_ButtonNumber(int32_t* value) override { return Get(value, buttonNumber_); }
    HRESULT put_ButtonNumber(int32_t value) override {
        // Stored without a range check, negatives included.
        return Call([&] { buttonNumber_ = value; });
    }

private:
    plat::HString deviceId_;
    int32_t buttonNumber_ = 0;
};

}  // namespace Velnar::Inputs
