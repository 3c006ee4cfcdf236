// Simulation control of the HID devices.
#include "Devices.h"

#include "core/UiThread.h"

#include <platform/sim/Hid.h>
#include <platform/sim/Sim.h>

namespace plat::sim {

using detail::hid::TheRegistry;

HRESULT PlugHidDevice(const HidDeviceSetup& setup) { return TheRegistry().Plug(setup); }

HRESULT UnplugHidDevice(std::u16string_view id) { return TheRegistry().Unplug(id); }

void UnplugAllHidDevices() { TheRegistry().UnplugAll(); }

// The failure code is passed on with the open mode in one call. An id that names no device gives
// E_INVALIDARG and changes nothing.
HRESULT SetHidOpen(std::u16string_view id, HidOpen open, HRESULT failure) {
    auto device = TheRegistry().Find(id);
    if (!device) return E_INVALIDARG;
    device->SetOpen(open, failure);
    return S_OK;
}

void HoldHidOpens(bool hold) { TheRegistry().opens.Hold(hold); }

HRESULT SendHidReport(std::u16string_view id, const HidReport& report) {
    auto device = TheRegistry().Find(id);
    if (!device) return E_INVALIDARG;
    // The report is built on the calling thread and only then queued on the device, so an error in
    // building it comes back from this call and nothing is queued.
    return rt::Guard([&] { device->Queue(device->MakeReport(report)); });
}

// The first half of sending in two steps: the report is built now and handed over by
// DeliverHidReport. Only the id is kept beside it, not the device, so preparing a report does not
// keep its device alive.
HRESULT PrepareHidReport(std::u16string_view id, const HidReport& report, PreparedHidReport* prepared) {
    return rt::Call(prepared, [&] {
        auto device = TheRegistry().Find(id);
        if (!device) Throw(E_INVALIDARG);
        return PreparedHidReport{std::u16string(id), device->MakeReport(report)};
    });
}

HRESULT DeliverHidReport(const PreparedHidReport& prepared) {
    // The device is looked up again here, since it may have been unplugged after the report was
    // prepared; in that case the answer is E_INVALIDARG.
    auto device = TheRegistry().Find(prepared.id);
    auto args = prepared.args.TryAs<IHidInputReportReceivedEventArgs>();
    if (!device || !args) return E_INVALIDARG;
    // Goes straight to Deliver, past the Queue step that SendHidReport uses.
    device->Deliver(args.Get());
    return S_OK;
}

void SetHidReportGate(HidReportGate gate) { TheRegistry().SetGate(std::move(gate)); }

// Each pass waits for every queue in the order work flows (watcher events, the UI thread
// that opens, the opens, the UI thread that completes them, reports); passes repeat
// until one saw no new work posted.
void SettleHid() {
    auto& registry = TheRegistry();
    for (;;) {
        // Read before the waits, so that a post made at any point of the pass shows in the
        // comparison at its end. With 7 before and 8 after, another pass runs, because the new
        // work may sit in a queue this pass had already left.
        const uint64_t before = detail::hid::Activity();
        registry.events.WaitIdle();
        WaitForUiIdle();
        registry.opens.WaitIdle();
        WaitForUiIdle();
        // Waits on a list taken in this pass; a device plugged later is met in a following pass,
        // if there is one.
        for (const auto& device : registry.Devices()) device->WaitReports();
        WaitForUiIdle();
        if (detail::hid::Activity() == before) return;
    }
}

// An unknown id counts as 0 here and in HidReportHandlerCount, so the result does not tell a
// missing device from an idle one.
int OpenHidDeviceCount(std::u16string_view id) {
    auto device = TheRegistry().Find(id);
    return device ? device->OpenedCount() : 0;
}

int HidReportHandlerCount(std::u16string_view id) {
    auto device = TheRegistry().Find(id);
    return device ? device->HandlerCount() : 0;
}

std::vector<HidUsage> StartedHidWatchers() { return TheRegistry().StartedSelectors(); }

}  // namespace plat::sim
