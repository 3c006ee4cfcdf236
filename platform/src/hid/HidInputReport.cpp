/*
 * Gives handlers the contents of one report: the active buttons as a view and the numeric controls
 * by description. Both are fixed at construction, so one report can be given to several open
 * objects.
 */
#include "HidInputReport.h"

#include "Devices.h"

#include "core/Faults.h"

namespace plat::detail::hid {

HidInputReport::HidInputReport(rt::StoredVector<IHidBooleanControl*> active,
                               std::vector<ComPtr<NumericControl>> numerics)
    : active_(rt::Make<rt::VectorView<IHidBooleanControl*>>(
          std::make_shared<const rt::StoredVector<IHidBooleanControl*>>(std::move(active)))),
      numerics_(std::move(numerics)) {}

HRESULT HidInputReport::GetNumericControlByDescription(IHidNumericControlDescription* description,
                                                       IHidNumericControl** value) {
    return Call(value, [&] {
        FaultPoint("HidInputReport.GetNumericControlByDescription");
        if (!description) Throw(E_INVALIDARG);
        for (const auto& control : numerics_)
            if (control->Description() == description) return control;
        Throw(E_INVALIDARG);
    });
}

HRESULT HidInputReportReceivedEventArgs::get_Report(IHidInputReport** value) {
    return Call(value, [&] {
        // Runs on the reader's thread at each read, before the report is handed over, so a gate
        // can hold a handler at this point.
        TheRegistry().PassGate(deviceId_);
        return report_;
    });
}

}  // namespace plat::detail::hid
