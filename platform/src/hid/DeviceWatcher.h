// A watcher over the simulated HID devices whose collection its selector names
// ("Windows.Devices.Enumeration.DeviceWatcher"). Its status and the ids it announced are
// guarded by the registry's mutex; its events run on the registry's events worker.
#pragma once

#include "Devices.h"

#include <platform/DeviceEnumeration.h>
#include <runtime/Events.h>

#include <set>
#include <string>

namespace plat::detail::hid {

class DeviceWatcher final : public rt::Object<DeviceWatcher, IDeviceWatcher> {
public:
    static constexpr std::u16string_view kName = kDeviceWatcherClass;
    explicit DeviceWatcher(sim::HidUsage selector) : selector_(selector) {}
    ~DeviceWatcher() override;

    HRESULT add_Added(DeviceAddedHandler* handler, EventRegistrationToken* token) override;
    HRESULT remove_Added(EventRegistrationToken token) override {
        return Call([&] { added_.Remove(token); });
    }
    HRESULT add_Removed(DeviceRemovedHandler* handler, EventRegistrationToken* token) override;
    HRESULT remove_Removed(EventRegistrationToken token) override {
        return Call([&] { removed_.Remove(token); });
    }
    HRESULT get_Status(DeviceWatcherStatus* value) override;
    HRESULT Start() override;
    HRESULT Stop() override;

    // The registry's mutex held.
    sim::HidUsage Selector() const { return selector_; }
    bool Started() const { return status_ == DeviceWatcherStatus::Started; }
    void MarkStarted() { status_ = DeviceWatcherStatus::Started; }
    void MarkStopped();
    // Queues Added for a device it matches.
    void Announce(const SimDevice& device);
    // Queues Removed when it announced the device.
    void Withdraw(const std::u16string& id);

private:
    void DeliverAdded(IDeviceInformation* info);
    void DeliverRemoved(IDeviceInformationUpdate* update);
    bool StillStarted();

    const sim::HidUsage selector_;
    DeviceWatcherStatus status_ = DeviceWatcherStatus::Created;
    std::set<std::u16string> announced_;
    rt::EventSource<DeviceAddedHandler> added_{this};
    rt::EventSource<DeviceRemovedHandler> removed_{this};
};

}  // namespace plat::detail::hid
