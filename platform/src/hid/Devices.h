// The simulated devices plugged now and the watchers started now. The registry's mutex
// guards its maps and every watcher's announcement record; a device's own mutex guards
// its values, open objects and open outcome.
#pragma once

#include "ControlDescriptions.h"
#include "Worker.h"

#include <platform/sim/Hid.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat::detail::hid {

class HidDevice;
class DeviceWatcher;

// A weak reference with the object it names: Lock answers the object while it lives,
// and nothing once its final release has begun.
template <class T>
struct WeakObject {
    ComPtr<IWeakReference> weak;
    T* object;

    ComPtr<T> Lock() const {
        ComPtr<IInspectable> alive;
        if (FAILED(weak->Resolve(IInspectable::iid, alive.Put())) || !alive) return nullptr;
        return ComPtr<T>(object);
    }
};

class SimDevice : public std::enable_shared_from_this<SimDevice> {
public:
    explicit SimDevice(sim::HidDeviceSetup setup);
    ~SimDevice();

    const sim::HidDeviceSetup& Setup() const { return setup_; }
    bool Matches(sim::HidUsage selector) const;
    const std::vector<ComPtr<BooleanDescription>>& Buttons() const { return buttons_; }
    const std::vector<ComPtr<NumericDescription>>& Numerics() const { return numerics_; }

    void SetOpen(sim::HidOpen open, HRESULT failure);
    // The outcome of an open ending now: null with S_OK for a device unplugged or set to
    // answer null, a failure, or a new open object over the device.
    HRESULT Open(ComPtr<HidDevice>& device);

    void AddOpened(HidDevice* device);
    void RemoveOpened(HidDevice* device);
    int OpenedCount() const;
    int HandlerCount() const;

    // The next report: numeric values given replace the device's current ones.
    ComPtr<IHidInputReportReceivedEventArgs> MakeReport(const sim::HidReport& report);
    void Queue(ComPtr<IHidInputReportReceivedEventArgs> args);
    // To every open object, on the calling thread.
    void Deliver(IHidInputReportReceivedEventArgs* args);
    void WaitReports() { reports_.WaitIdle(); }

    bool Plugged() const { return plugged_.load(std::memory_order_acquire); }
    // No report is delivered from now on, and the queued ones are dropped.
    void Unplug();

private:
    const sim::HidDeviceSetup setup_;
    std::vector<ComPtr<BooleanDescription>> buttons_;
    std::vector<ComPtr<NumericDescription>> numerics_;
    mutable std::mutex mutex_;
    std::vector<int64_t> values_;  // one per numeric
    std::vector<WeakObject<HidDevice>> opened_;
    sim::HidOpen open_;
    HRESULT openFailure_;
    std::atomic<bool> plugged_{true};
    Worker reports_;  // last: stopped first
};

class Registry {
public:
    HRESULT Plug(const sim::HidDeviceSetup& setup);
    HRESULT Unplug(std::u16string_view id);
    void UnplugAll();
    std::shared_ptr<SimDevice> Find(std::u16string_view id);
    std::vector<std::shared_ptr<SimDevice>> Devices();

    // Called by a watcher under mutex: announces the devices present to it.
    void StartWatcher(DeviceWatcher* watcher);
    void StopWatcher(DeviceWatcher* watcher);
    std::vector<sim::HidUsage> StartedSelectors();

    void SetGate(sim::HidReportGate gate);
    void PassGate(std::u16string_view id);

    std::mutex mutex;
    Worker events;  // watcher events, in order
    Worker opens;   // the ends of opens

private:
    std::map<std::u16string, std::shared_ptr<SimDevice>, std::less<>> devices_;
    std::vector<WeakObject<DeviceWatcher>> watchers_;  // started, in start order
    std::mutex gateMutex_;
    std::atomic<bool> gated_{false};
    sim::HidReportGate gate_;
};

// Lives for the whole process: objects may end during static destruction.
Registry& TheRegistry();

}  // namespace plat::detail::hid
