// The control descriptions of a simulated device: made once when it is plugged, shared
// by every object opened over it and by its reports.
#pragma once

#include <platform/Hid.h>
#include <runtime/Object.h>

namespace plat::detail::hid {

// The fields are const and set once by the constructor, so objects opened over the device on
// different threads read them without a lock.
class BooleanDescription final : public rt::Object<BooleanDescription, IHidBooleanControlDescription> {
public:
    static constexpr std::u16string_view kName = kHidBooleanControlDescriptionClass;
    // The id comes from the counter in SimDevice's constructor, which numbers buttons first: two
    // buttons get 0 and 1.
    BooleanDescription(uint32_t id, uint16_t page, uint16_t usage) : id_(id), page_(page), usage_(usage) {}

    HRESULT get_Id(uint32_t* value) override { return Get(value, id_); }
    // The type is fixed, in step with Matching in HidDevice.cpp, which finds descriptions for
    // Input only.
    HRESULT get_ReportType(HidReportType* value) override { return Get(value, HidReportType::Input); }
    HRESULT get_UsagePage(uint16_t* value) override { return Get(value, page_); }
    HRESULT get_UsageId(uint16_t* value) override { return Get(value, usage_); }

    uint16_t Page() const { return page_; }
    uint16_t Usage() const { return usage_; }

private:
    const uint32_t id_;
    const uint16_t page_;
    const uint16_t usage_;
};

// Its address is its identity: a report's numeric control points back to this object, and
// GetNumericControlByDescription compares pointers. A second object with equal fields would not be
// found.
class NumericDescription final : public rt::Object<NumericDescription, IHidNumericControlDescription> {
public:
    static constexpr std::u16string_view kName = kHidNumericControlDescriptionClass;
    // Ids go on where the buttons ended, so after two buttons the first numeric gets 2.
    NumericDescription(uint32_t id, uint16_t page, uint16_t usage, int32_t minimum, int32_t maximum)
        : id_(id), page_(page), usage_(usage), minimum_(minimum), maximum_(maximum) {}

    HRESULT get_Id(uint32_t* value) override { return Get(value, id_); }
    HRESULT get_ReportType(HidReportType* value) override { return Get(value, HidReportType::Input); }
    HRESULT get_UsagePage(uint16_t* value) override { return Get(value, page_); }
    HRESULT get_UsageId(uint16_t* value) override { return Get(value, usage_); }
    // The bounds are only reported. SimDevice::MakeReport stores values as given, without clamping
    // them to this range.
    HRESULT get_LogicalMinimum(int32_t* value) override { return Get(value, minimum_); }
    HRESULT get_LogicalMaximum(int32_t* value) override { return Get(value, maximum_); }

    uint16_t Page() const { return page_; }
    uint16_t Usage() const { return usage_; }

private:
    const uint32_t id_;
    const uint16_t page_;
    const uint16_t usage_;
    const int32_t minimum_;
    const int32_t maximum_;
};

}  // namespace plat::detail::hid
