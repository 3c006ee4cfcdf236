// An open simulated device ("Windows.Devices.HumanInterfaceDevice.HidDevice"): its
// control descriptions and its input reports, until it is closed.
#pragma once

#include "Devices.h"

#include "core/Faults.h"

#include <platform/Hid.h>
#include <runtime/Events.h>

#include <memory>

namespace plat::detail::hid {

// Made by SimDevice::Open, which then enters it in the device's list; the constructor alone does
// not, so an object made elsewhere would get no reports. Several can be open over one device, each
// with its own handlers.
class HidDevice final : public rt::Object<HidDevice, IHidDevice, IClosable> {
public:
    static constexpr std::u16string_view kName = kHidDeviceClass;
    explicit HidDevice(std::shared_ptr<SimDevice> device) : device_(std::move(device)) {}

    // A device with several collections is described by its first: for collections (1, 5) and (1,
    // 4) the page is 1 and the usage 5. Registry::Plug refuses a setup without collections, so
    // front() has an element.
    HRESULT get_UsagePage(uint16_t* value) override { return Get(value, device_->Setup().collections.front().page); }
    HRESULT get_UsageId(uint16_t* value) override { return Get(value, device_->Setup().collections.front().usage); }
    HRESULT GetBooleanControlDescriptions(HidReportType type, uint16_t usagePage, uint16_t usageId,
                                          IVectorView<IHidBooleanControlDescription*>** value) override;
    HRESULT GetNumericControlDescriptions(HidReportType type, uint16_t usagePage, uint16_t usageId,
                                          IVectorView<IHidNumericControlDescription*>** value) override;
    HRESULT add_InputReportReceived(HidInputReportReceivedHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] {
            FaultPoint("HidDevice.add_InputReportReceived");
            return reports_.Add(handler);
        });
    }
    HRESULT remove_InputReportReceived(EventRegistrationToken token) override {
        return Call([&] { reports_.Remove(token); });
    }

    // On a report thread (or the caller of DeliverHidReport); a handler's failure is
    // the delivery's and goes no further.
    void Deliver(IHidInputReportReceivedEventArgs* args);
    // A closed object counts as 0 whatever its event source still holds, as Deliver no longer
    // raises it.
    int HandlerCount() const { return IsClosed() ? 0 : static_cast<int>(reports_.Count()); }

protected:
    // Takes the device's mutex, so neither a close nor a final release may happen while that mutex
    // is held.
    void OnClose() override { device_->RemoveOpened(this); }

private:
    // Shared, so after an unplug the descriptions and usages can still be read for as long as this
    // object lives.
    const std::shared_ptr<SimDevice> device_;
    rt::EventSource<HidInputReportReceivedHandler> reports_{this};
};

}  // namespace plat::detail::hid
