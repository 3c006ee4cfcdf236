// Device enumeration ("Windows.Devices.Enumeration"): device information records and
// watchers over the devices a selector matches. Watcher events arrive on a worker
// thread of the platform, one event at a time, in the order the devices came and went.
//
// Fault points (sim::SetFault): "DeviceInformation.CreateWatcher", "DeviceWatcher.Start",
// "DeviceWatcher.Stop", "DeviceWatcher.add_Added", "DeviceWatcher.add_Removed".
#pragma once

#include <platform/Foundation.h>

namespace plat {

// Runtime class names: the one place each is spelled.
inline constexpr char16_t kDeviceInformationClass[] = u"Windows.Devices.Enumeration.DeviceInformation";
inline constexpr char16_t kDeviceInformationUpdateClass[] = u"Windows.Devices.Enumeration.DeviceInformationUpdate";
inline constexpr char16_t kDeviceWatcherClass[] = u"Windows.Devices.Enumeration.DeviceWatcher";

enum class DeviceWatcherStatus : int32_t { Created = 0, Started = 1, Stopped = 4 };

struct IDeviceInformation : IInspectable {
    static constexpr GUID iid{0x7D1E0A01, 0x3C55, 0x4B20, {0x8E, 0x61, 0x1A, 0x42, 0x0D, 0x9B, 0x5E, 0x01}};
    virtual HRESULT get_Id(HSTRING* value) = 0;
    virtual HRESULT get_Name(HSTRING* value) = 0;
    virtual HRESULT get_IsEnabled(bool* value) = 0;
};

// Names the device a Removed event is about.
struct IDeviceInformationUpdate : IInspectable {
    static constexpr GUID iid{0x7D1E0A02, 0x3C55, 0x4B20, {0x8E, 0x61, 0x1A, 0x42, 0x0D, 0x9B, 0x5E, 0x02}};
    virtual HRESULT get_Id(HSTRING* value) = 0;
};

struct IDeviceWatcher;
using DeviceAddedHandler = TypedEventHandler<IDeviceWatcher*, IDeviceInformation*>;
using DeviceRemovedHandler = TypedEventHandler<IDeviceWatcher*, IDeviceInformationUpdate*>;

// Between Start and Stop: Added for every matching device present at Start and for
// each that arrives later, Removed (with the id) for each of those that goes away. No
// event begins after Stop has returned; Stop does not wait for one being delivered on
// the worker thread at that moment. Stop on a watcher that is not started does nothing;
// Start on a started one fails with E_ILLEGAL_METHOD_CALL.
struct IDeviceWatcher : IInspectable {
    static constexpr GUID iid{0x7D1E0A03, 0x3C55, 0x4B20, {0x8E, 0x61, 0x1A, 0x42, 0x0D, 0x9B, 0x5E, 0x03}};
    virtual HRESULT add_Added(DeviceAddedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_Added(EventRegistrationToken token) = 0;
    virtual HRESULT add_Removed(DeviceRemovedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_Removed(EventRegistrationToken token) = 0;
    virtual HRESULT get_Status(DeviceWatcherStatus* value) = 0;
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
};

// Statics of "Windows.Devices.Enumeration.DeviceInformation" (asked of its factory).
struct IDeviceInformationStatics : IInspectable {
    static constexpr GUID iid{0x7D1E0A04, 0x3C55, 0x4B20, {0x8E, 0x61, 0x1A, 0x42, 0x0D, 0x9B, 0x5E, 0x04}};
    // A new watcher, not started, over the devices the selector matches (a selector
    // made by a device class, such as IHidDeviceStatics::GetDeviceSelector); one it
    // cannot read fails with E_INVALIDARG.
    virtual HRESULT CreateWatcher(HSTRING selector, IDeviceWatcher** watcher) = 0;
};

}  // namespace plat
