// Device information records as watchers hand them out: a snapshot of the device when
// the event was queued.
#pragma once

#include <platform/DeviceEnumeration.h>
#include <runtime/Object.h>

#include <string>

namespace plat::detail::hid {

// Made under the registry's mutex and read later by handlers on the events worker. It owns copies
// of the strings, so it stays readable after the device is unplugged.
class DeviceInformation final : public rt::Object<DeviceInformation, IDeviceInformation> {
public:
    static constexpr std::u16string_view kName = kDeviceInformationClass;
    DeviceInformation(std::u16string id, std::u16string name, bool enabled)
        : id_(std::move(id)), name_(std::move(name)), enabled_(enabled) {}

    HRESULT get_Id(HSTRING* value) override {
        // The view points into id_, which is const and lives as long as this object, so it holds
        // until Call has used it.
        return Call(value, [&] { return std::u16string_view(id_); });
    }
    HRESULT get_Name(HSTRING* value) override {
        return Call(value, [&] { return std::u16string_view(name_); });
    }
    HRESULT get_IsEnabled(bool* value) override { return Get(value, enabled_); }

private:
    const std::u16string id_;
    const std::u16string name_;
    const bool enabled_;
};

// Carries the id alone, the same one the Added record had, so a handler can pair the two events.
class DeviceInformationUpdate final : public rt::Object<DeviceInformationUpdate, IDeviceInformationUpdate> {
public:
    static constexpr std::u16string_view kName = kDeviceInformationUpdateClass;
    explicit DeviceInformationUpdate(std::u16string id) : id_(std::move(id)) {}

    HRESULT get_Id(HSTRING* value) override {
        return Call(value, [&] { return std::u16string_view(id_); });
    }

private:
    const std::u16string id_;
};

}  // namespace plat::detail::hid
