// Human interface devices ("Windows.Devices.HumanInterfaceDevice"): selectors by usage
// page and usage, opening a device by its id, its control descriptions and its input
// reports. Reports of a device arrive on a worker thread of its own, so two devices
// may report at the same time.
//
// Fault points (sim::SetFault): "HidDevice.GetDeviceSelector", "HidDevice.FromIdAsync",
// "HidDevice.GetBooleanControlDescriptions", "HidDevice.GetNumericControlDescriptions",
// "HidDevice.add_InputReportReceived", "HidInputReport.GetNumericControlByDescription".
#pragma once

#include <platform/Collections.h>
#include <platform/Foundation.h>

namespace plat {

// Runtime class names: the one place each is spelled.
inline constexpr char16_t kHidDeviceClass[] = u"Windows.Devices.HumanInterfaceDevice.HidDevice";
inline constexpr char16_t kHidInputReportClass[] = u"Windows.Devices.HumanInterfaceDevice.HidInputReport";
inline constexpr char16_t kHidInputReportReceivedEventArgsClass[] =
    u"Windows.Devices.HumanInterfaceDevice.HidInputReportReceivedEventArgs";
inline constexpr char16_t kHidBooleanControlClass[] = u"Windows.Devices.HumanInterfaceDevice.HidBooleanControl";
inline constexpr char16_t kHidNumericControlClass[] = u"Windows.Devices.HumanInterfaceDevice.HidNumericControl";
inline constexpr char16_t kHidBooleanControlDescriptionClass[] =
    u"Windows.Devices.HumanInterfaceDevice.HidBooleanControlDescription";
inline constexpr char16_t kHidNumericControlDescriptionClass[] =
    u"Windows.Devices.HumanInterfaceDevice.HidNumericControlDescription";

enum class HidReportType : int32_t { Input = 0, Output = 1, Feature = 2 };

// How a device is opened (a storage access mode).
enum class FileAccessMode : int32_t { Read = 0, ReadWrite = 1 };

struct IHidBooleanControlDescription : IInspectable {
    static constexpr GUID iid{0x6B1D0B01, 0x52E4, 0x4A0C, {0x97, 0x1F, 0x3D, 0x22, 0x8A, 0x60, 0x4C, 0x01}};
    virtual HRESULT get_Id(uint32_t* value) = 0;
    virtual HRESULT get_ReportType(HidReportType* value) = 0;
    virtual HRESULT get_UsagePage(uint16_t* value) = 0;
    virtual HRESULT get_UsageId(uint16_t* value) = 0;
};

// LogicalMinimum and LogicalMaximum bound the values the control reports; a device may
// describe any pair, a minimum above its maximum included.
struct IHidNumericControlDescription : IInspectable {
    static constexpr GUID iid{0x6B1D0B02, 0x52E4, 0x4A0C, {0x97, 0x1F, 0x3D, 0x22, 0x8A, 0x60, 0x4C, 0x02}};
    virtual HRESULT get_Id(uint32_t* value) = 0;
    virtual HRESULT get_ReportType(HidReportType* value) = 0;
    virtual HRESULT get_UsagePage(uint16_t* value) = 0;
    virtual HRESULT get_UsageId(uint16_t* value) = 0;
    virtual HRESULT get_LogicalMinimum(int32_t* value) = 0;
    virtual HRESULT get_LogicalMaximum(int32_t* value) = 0;
};

struct IHidBooleanControl : IInspectable {
    static constexpr GUID iid{0x6B1D0B03, 0x52E4, 0x4A0C, {0x97, 0x1F, 0x3D, 0x22, 0x8A, 0x60, 0x4C, 0x03}};
    virtual HRESULT get_UsagePage(uint16_t* value) = 0;
    virtual HRESULT get_UsageId(uint16_t* value) = 0;
    virtual HRESULT get_IsActive(bool* value) = 0;
};

struct IHidNumericControl : IInspectable {
    static constexpr GUID iid{0x6B1D0B04, 0x52E4, 0x4A0C, {0x97, 0x1F, 0x3D, 0x22, 0x8A, 0x60, 0x4C, 0x04}};
    virtual HRESULT get_UsagePage(uint16_t* value) = 0;
    virtual HRESULT get_UsageId(uint16_t* value) = 0;
    // The value as the report carries it: it may lie outside the logical range.
    virtual HRESULT get_Value(int64_t* value) = 0;
};

struct IHidInputReport : IInspectable {
    static constexpr GUID iid{0x6B1D0B05, 0x52E4, 0x4A0C, {0x97, 0x1F, 0x3D, 0x22, 0x8A, 0x60, 0x4C, 0x05}};
    // The buttons active in this report, in report order.
    virtual HRESULT get_ActivatedBooleanControls(IVectorView<IHidBooleanControl*>** value) = 0;
    // The report's value of a numeric control of its device; a description of another
    // device fails with E_INVALIDARG.
    virtual HRESULT GetNumericControlByDescription(IHidNumericControlDescription* description,
                                                   IHidNumericControl** value) = 0;
};

struct IHidInputReportReceivedEventArgs : IInspectable {
    static constexpr GUID iid{0x6B1D0B06, 0x52E4, 0x4A0C, {0x97, 0x1F, 0x3D, 0x22, 0x8A, 0x60, 0x4C, 0x06}};
    virtual HRESULT get_Report(IHidInputReport** value) = 0;
};

struct IHidDevice;
using HidInputReportReceivedHandler = TypedEventHandler<IHidDevice*, IHidInputReportReceivedEventArgs*>;

// An open device; it answers IClosable too. Close stops its reports: none is delivered
// after Close has returned, except one already being delivered at that moment.
struct IHidDevice : IInspectable {
    static constexpr GUID iid{0x6B1D0B07, 0x52E4, 0x4A0C, {0x97, 0x1F, 0x3D, 0x22, 0x8A, 0x60, 0x4C, 0x07}};
    virtual HRESULT get_UsagePage(uint16_t* value) = 0;
    virtual HRESULT get_UsageId(uint16_t* value) = 0;
    // The device's controls of that page and usage in reports of that type; empty when
    // it has none.
    virtual HRESULT GetBooleanControlDescriptions(HidReportType type, uint16_t usagePage, uint16_t usageId,
                                                  IVectorView<IHidBooleanControlDescription*>** value) = 0;
    virtual HRESULT GetNumericControlDescriptions(HidReportType type, uint16_t usagePage, uint16_t usageId,
                                                  IVectorView<IHidNumericControlDescription*>** value) = 0;
    virtual HRESULT add_InputReportReceived(HidInputReportReceivedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_InputReportReceived(EventRegistrationToken token) = 0;
};

// Statics of "Windows.Devices.HumanInterfaceDevice.HidDevice" (asked of its factory).
struct IHidDeviceStatics : IInspectable {
    static constexpr GUID iid{0x6B1D0B08, 0x52E4, 0x4A0C, {0x97, 0x1F, 0x3D, 0x22, 0x8A, 0x60, 0x4C, 0x08}};
    // A selector for IDeviceInformationStatics::CreateWatcher matching the devices whose
    // top-level collection has this usage page and usage.
    virtual HRESULT GetDeviceSelector(uint16_t usagePage, uint16_t usageId, HSTRING* selector) = 0;
    // Opens the device later, on a worker thread: the operation completes with the
    // device, with null when it cannot be opened (unknown, gone, refused), or with a
    // failure. Its completion handler runs on the UI thread when the operation was
    // started there, otherwise on the worker thread.
    virtual HRESULT FromIdAsync(HSTRING deviceId, FileAccessMode mode, IAsyncOperation<IHidDevice*>** operation) = 0;
};

}  // namespace plat
