// One input report of a simulated device, with its controls and the event arguments it
// is delivered in. Made whole when the report is sent; read-only afterwards, so one
// report may be read on several threads.
#pragma once

#include "ControlDescriptions.h"

#include <platform/Hid.h>
#include <runtime/Collections.h>

#include <vector>

namespace plat::detail::hid {

// A control in this class stands for a usage that is on. There is no stored state: get_IsActive
// answers true as a constant, so an object must be made only for an active usage. A usage that is
// off is told by its absence from the report's list, not by an object answering false.
class BooleanControl final : public rt::Object<BooleanControl, IHidBooleanControl> {
public:
    static constexpr std::u16string_view kName = kHidBooleanControlClass;
    BooleanControl(uint16_t page, uint16_t usage) : page_(page), usage_(usage) {}

    HRESULT get_UsagePage(uint16_t* value) override { return Get(value, page_); }
    HRESULT get_UsageId(uint16_t* value) override { return Get(value, usage_); }
    HRESULT get_IsActive(bool* value) override { return Get(value, true); }

private:
    const uint16_t page_;
    const uint16_t usage_;
};

class NumericControl final : public rt::Object<NumericControl, IHidNumericControl> {
public:
    static constexpr std::u16string_view kName = kHidNumericControlClass;
    // Takes a share in the description, so the description lives at least as long as any control
    // that points to it. Usage page and usage are read through it on each call and are not kept
    // here; only the value belongs to this one report.
    NumericControl(ComPtr<NumericDescription> description, int64_t value)
        : description_(std::move(description)), value_(value) {}

    HRESULT get_UsagePage(uint16_t* value) override { return Get(value, description_->Page()); }
    HRESULT get_UsageId(uint16_t* value) override { return Get(value, description_->Usage()); }
    HRESULT get_Value(int64_t* value) override { return Get(value, value_); }

    // Borrowed: the pointer carries no reference of its own and is good only while this control
    // lives. A caller that keeps it longer must take a reference.
    IHidNumericControlDescription* Description() const { return description_.Get(); }

private:
    const ComPtr<NumericDescription> description_;
    const int64_t value_;
};

class HidInputReport final : public rt::Object<HidInputReport, IHidInputReport> {
public:
    static constexpr std::u16string_view kName = kHidInputReportClass;
    HidInputReport(rt::StoredVector<IHidBooleanControl*> active, std::vector<ComPtr<NumericControl>> numerics);

    HRESULT get_ActivatedBooleanControls(IVectorView<IHidBooleanControl*>** value) override {
        return Get(value, active_);
    }
    HRESULT GetNumericControlByDescription(IHidNumericControlDescription* description,
                                           IHidNumericControl** value) override;

private:
    // Set at construction and never replaced, so get_ActivatedBooleanControls can read it from
    // several threads without a lock.
    const ComPtr<rt::VectorView<IHidBooleanControl*>> active_;
    const std::vector<ComPtr<NumericControl>> numerics_;  // one per numeric control of the device
};

class HidInputReportReceivedEventArgs final
    : public rt::Object<HidInputReportReceivedEventArgs, IHidInputReportReceivedEventArgs> {
public:
    static constexpr std::u16string_view kName = kHidInputReportReceivedEventArgsClass;
    // The arguments hold a reference to the report, so a handler may keep them after the event and
    // still ask for it. Of the device they hold only the id text, which keeps no device alive.
    HidInputReportReceivedEventArgs(std::u16string deviceId, ComPtr<HidInputReport> report)
        : deviceId_(std::move(deviceId)), report_(std::move(report)) {}

    // Passes the simulation's report gate first.
    HRESULT get_Report(IHidInputReport** value) override;

private:
    const std::u16string deviceId_;
    const ComPtr<HidInputReport> report_;
};

}  // namespace plat::detail::hid
