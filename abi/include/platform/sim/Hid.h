// Simulation control of human interface devices: plug and unplug devices with chosen
// ids, names, controls and ranges, decide how their opens end, send their input reports
// from any thread, and wait until all of that was handled. Component libraries never
// include this header.
#pragma once

#include <platform/ComPtr.h>
#include <platform/Hid.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::sim {

struct HidUsage {
    uint16_t page;
    uint16_t usage;
};

// A numeric control of a device with its logical range, and the value it reports until
// a report gives another.
struct HidNumeric {
    uint16_t page;
    uint16_t usage;
    int32_t minimum;
    int32_t maximum;
    int64_t value;
};

// An axis of the generic desktop page (0x30 X, 0x31 Y) resting at its midpoint.
inline HidNumeric HidAxis(uint16_t usage, int32_t minimum, int32_t maximum) {
    return {1, usage, minimum, maximum, (int64_t{minimum} + maximum) / 2};
}
// The hat switch (page 1, usage 0x39), 0 to 7 clockwise from up, resting at 8 (centred).
inline HidNumeric HidHat() { return {1, 0x39, 0, 7, 8}; }

// How FromIdAsync of a device ends: with the device, with null, or with a failure.
enum class HidOpen : int32_t { Device, Null, Fail };

struct HidDeviceSetup {
    std::u16string id;
    std::u16string name;
    bool enabled = true;
    // Top-level collections; a device matches the selector of each (one Added per
    // watcher whose selector it matches).
    std::vector<HidUsage> collections{{1, 5}};
    std::vector<HidUsage> buttons;  // boolean input controls
    std::vector<HidNumeric> numerics;
    HidOpen open = HidOpen::Device;
    HRESULT openFailure = E_FAIL;  // for HidOpen::Fail
};

// A device with buttons 1 to count of the button page (9) and the given numerics.
inline HidDeviceSetup HidGamepad(std::u16string id, std::u16string name, int count,
                                 std::vector<HidNumeric> numerics = {}) {
    HidDeviceSetup setup;
    setup.id = std::move(id);
    setup.name = std::move(name);
    for (int u = 1; u <= count; ++u) setup.buttons.push_back({9, static_cast<uint16_t>(u)});
    setup.numerics = std::move(numerics);
    return setup;
}

// Plugs a device in: every started watcher whose selector it matches gets Added. An
// empty id or one already plugged fails with E_INVALIDARG.
PLAT_API HRESULT PlugHidDevice(const HidDeviceSetup& setup);
// Unplugs it: its queued reports are dropped, its open objects report no more, watchers
// that announced it get Removed, opens still under way end with null. An id not plugged
// fails with E_INVALIDARG.
PLAT_API HRESULT UnplugHidDevice(std::u16string_view id);
PLAT_API void UnplugAllHidDevices();
// How the device's next opens end.
PLAT_API HRESULT SetHidOpen(std::u16string_view id, HidOpen open, HRESULT failure = E_FAIL);

// While held, opens wait before they end.
PLAT_API void HoldHidOpens(bool hold);

// One input report: the usages active in it (in this order; a usage the device does
// not have is listed all the same) and new values of numeric controls (a usage the
// device does not have is ignored). Numeric controls not given keep their last value.
struct HidValue {
    uint16_t page;
    uint16_t usage;
    int64_t value;
};
struct HidReport {
    std::vector<HidUsage> active;
    std::vector<HidValue> values;
};

// Queues the report for the device's report thread; safe on any thread. A device not
// plugged fails with E_INVALIDARG.
PLAT_API HRESULT SendHidReport(std::u16string_view id, const HidReport& report);

// A report made once and delivered many times, for measuring the report path.
struct PreparedHidReport {
    std::u16string id;
    ComPtr<IInspectable> args;  // the report's event arguments
};
PLAT_API HRESULT PrepareHidReport(std::u16string_view id, const HidReport& report, PreparedHidReport* prepared);
// Delivers it to the device's open objects on the calling thread.
PLAT_API HRESULT DeliverHidReport(const PreparedHidReport& prepared);

// Runs on the thread delivering a report whenever a handler takes the report from its
// event arguments: what the gate does happens while that handler is under way. An
// empty function removes it.
using HidReportGate = std::function<void(std::u16string_view id)>;
PLAT_API void SetHidReportGate(HidReportGate gate);

// Waits until every watcher event, open, completion on the UI thread and report queued
// so far has been handled, and whatever those queued in turn; held opens stay held.
// Not on the UI thread.
PLAT_API void SettleHid();

// What the components made of the devices.
PLAT_API int OpenHidDeviceCount(std::u16string_view id);     // open objects over the device
PLAT_API int HidReportHandlerCount(std::u16string_view id);  // their report handlers
// (usage page, usage) of each started watcher's selector, in the order they started.
PLAT_API std::vector<HidUsage> StartedHidWatchers();

}  // namespace plat::sim
