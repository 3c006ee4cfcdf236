/*
 * Keeps the plugged devices and the started watchers, and carries reports from a device to the
 * objects opened over it. Plugging and unplugging change the device map and tell the watchers
 * under the registry's mutex. A report is built by MakeReport, queued on the device's own worker
 * and handed by Deliver to each object still alive. Opened objects and watchers are listed weakly,
 * so the lists do not keep them alive. Strong references taken from the lists are released only
 * after the lock, because a final release comes back to remove its entry under the same mutex.
 */
#include "Devices.h"

#include "DeviceWatcher.h"
#include "HidDevice.h"
#include "HidInputReport.h"

#include <algorithm>

namespace plat::detail::hid {

SimDevice::SimDevice(sim::HidDeviceSetup setup)
    : setup_(std::move(setup)), open_(setup_.open), openFailure_(setup_.openFailure) {
    // One counter serves both loops, so ids are unique across the device: with two buttons and two
    // numerics, the buttons get 0 and 1 and the numerics 2 and 3.
    uint32_t id = 0;
    for (const sim::HidUsage& b : setup_.buttons)
        buttons_.push_back(rt::Make<BooleanDescription>(id++, b.page, b.usage));
    for (const sim::HidNumeric& n : setup_.numerics) {
        numerics_.push_back(rt::Make<NumericDescription>(id++, n.page, n.usage, n.minimum, n.maximum));
        // Grows together with numerics_; MakeReport uses one index for both.
        values_.push_back(n.value);
    }
}

SimDevice::~SimDevice() { reports_.Stop(); }

bool SimDevice::Matches(sim::HidUsage selector) const {
    // A device with several collections matches when one of them has both the page and the usage;
    // a page alone is not enough.
    return std::any_of(setup_.collections.begin(), setup_.collections.end(),
                       [&](const sim::HidUsage& c) { return c.page == selector.page && c.usage == selector.usage; });
}

// Affects opens that end after this call. Objects already open stay open.
void SimDevice::SetOpen(sim::HidOpen open, HRESULT failure) {
    std::lock_guard lock(mutex_);
    open_ = open;
    openFailure_ = failure;
}

HRESULT SimDevice::Open(ComPtr<HidDevice>& device) {
    {
        std::lock_guard lock(mutex_);
        // The device pointer is left as it came, so the caller must pass an empty one to read S_OK
        // with null as "no device".
        if (!Plugged() || open_ == sim::HidOpen::Null) return S_OK;
        // A success code set as the failure would look like an open that answered null, so S_OK,
        // for example, becomes E_FAIL.
        if (open_ == sim::HidOpen::Fail) return FAILED(openFailure_) ? openFailure_ : E_FAIL;
    }
    // Runs after the lock is gone, since AddOpened takes the same mutex.
    return rt::Guard([&] {
        device = rt::Make<HidDevice>(shared_from_this());
        AddOpened(device.Get());
    });
}

void SimDevice::AddOpened(HidDevice* device) {
    WeakObject<HidDevice> entry{device->WeakReference(), device};
    std::lock_guard lock(mutex_);
    opened_.push_back(std::move(entry));
}

void SimDevice::RemoveOpened(HidDevice* device) {
    // Declared before the lock guard, so it is destroyed after it: locals end in reverse order.
    std::vector<WeakObject<HidDevice>> removed;  // released outside the lock
    std::lock_guard lock(mutex_);
    auto it = std::find_if(opened_.begin(), opened_.end(), [&](const auto& e) { return e.object == device; });
    // An object not in the list is no error, so removing it a second time does nothing.
    if (it == opened_.end()) return;
    removed.push_back(std::move(*it));
    opened_.erase(it);
}

int SimDevice::OpenedCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(opened_.size());
}

int SimDevice::HandlerCount() const {
    // Closing runs RemoveOpened, which takes mutex_ and would deadlock if the last reference went
    // while it was held.
    std::vector<ComPtr<HidDevice>> alive;  // released outside the lock: a release may close one
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : opened_)
            if (auto d = e.Lock()) alive.push_back(std::move(d));
    }
    int count = 0;
    for (const auto& d : alive) count += d->HandlerCount();
    return count;
}

// Buttons have no memory: only those named in this report are active. Numerics keep their last
// value: with 10 and 20 stored, a report giving 15 for the first carries 15 and 20, and so does a
// next one that gives none.
ComPtr<IHidInputReportReceivedEventArgs> SimDevice::MakeReport(const sim::HidReport& report) {
    rt::StoredVector<IHidBooleanControl*> active;
    for (const sim::HidUsage& u : report.active) active.push_back(rt::Make<BooleanControl>(u.page, u.usage));
    std::vector<ComPtr<NumericControl>> numerics;
    {
        std::lock_guard lock(mutex_);
        // A value that fits no numeric is ignored, one that fits several sets them all, and of two
        // for the same usage the later wins.
        for (const sim::HidValue& v : report.values)
            for (size_t i = 0; i < numerics_.size(); ++i)
                if (numerics_[i]->Page() == v.page && numerics_[i]->Usage() == v.usage) values_[i] = v.value;
        // Still under the lock, so another MakeReport cannot mix its values into this set.
        for (size_t i = 0; i < numerics_.size(); ++i)
            numerics.push_back(rt::Make<NumericControl>(numerics_[i], values_[i]));
    }
    auto made = rt::Make<HidInputReport>(std::move(active), std::move(numerics));
    return rt::Make<HidInputReportReceivedEventArgs>(setup_.id, std::move(made));
}

void SimDevice::Queue(ComPtr<IHidInputReportReceivedEventArgs> args) {
    // The worker belongs to the device, so a strong reference here would let a queued report keep
    // its own device alive. If the device is gone, the report is dropped.
    reports_.Post([weak = weak_from_this(), args] {
        if (auto self = weak.lock()) self->Deliver(args.Get());
    });
}

void SimDevice::Deliver(IHidInputReportReceivedEventArgs* args) {
    if (!Plugged()) return;
    // The open objects of this delivery; the vector keeps its room from report to report.
    thread_local std::vector<ComPtr<HidDevice>> scratch;
    std::vector<ComPtr<HidDevice>> alive;
    // Taking the vector out leaves scratch empty, so a handler that delivers another report on
    // this thread works on its own vector and not on the one being walked.
    alive.swap(scratch);
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : opened_)
            if (auto d = e.Lock()) alive.push_back(std::move(d));
    }
    // The mutex is free here, so handlers may open, close or count objects of this device.
    for (const auto& d : alive) d->Deliver(args);
    alive.clear();  // outside the lock: a release may close one
    scratch.swap(alive);
}

void SimDevice::Unplug() {
    // The flag goes first: deliveries that start while the worker is stopping return at once, and
    // opens ending now answer null.
    plugged_.store(false, std::memory_order_release);
    reports_.Stop();
}

HRESULT Registry::Plug(const sim::HidDeviceSetup& setup) {
    // HidDevice reads the first collection without a check, so a device without one must not get
    // in.
    if (setup.id.empty() || setup.collections.empty()) return E_INVALIDARG;
    return rt::Guard([&]() -> HRESULT {
        auto device = std::make_shared<SimDevice>(setup);
        // A watcher's final release runs StopWatcher, which takes this mutex.
        std::vector<ComPtr<DeviceWatcher>> alive;  // released outside the lock
        std::lock_guard lock(mutex);
        // emplace does not replace: a second plug with the same id leaves the first device in
        // place and fails.
        if (!devices_.emplace(setup.id, device).second) return E_INVALIDARG;
        for (const auto& w : watchers_)
            if (auto watcher = w.Lock()) {
                if (watcher->Started()) watcher->Announce(*device);
                alive.push_back(std::move(watcher));
            }
        return S_OK;
    });
}

HRESULT Registry::Unplug(std::u16string_view id) {
    std::shared_ptr<SimDevice> device;
    std::vector<ComPtr<DeviceWatcher>> alive;
    {
        std::lock_guard lock(mutex);
        auto it = devices_.find(id);
        if (it == devices_.end()) return E_INVALIDARG;
        // Moved out before the erase, so the device outlives its entry and its id can still be
        // given to the watchers.
        device = std::move(it->second);
        devices_.erase(it);
        for (const auto& w : watchers_)
            if (auto watcher = w.Lock()) {
                watcher->Withdraw(device->Setup().id);
                alive.push_back(std::move(watcher));
            }
    }
    device->Unplug();  // may wait for the report thread: without the lock
    return S_OK;
}

void Registry::UnplugAll() {
    // Walks a copy, because Unplug takes the mutex and erases from the map.
    for (const auto& device : Devices()) Unplug(device->Setup().id);
}

std::shared_ptr<SimDevice> Registry::Find(std::u16string_view id) {
    std::lock_guard lock(mutex);
    auto it = devices_.find(id);
    return it == devices_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<SimDevice>> Registry::Devices() {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<SimDevice>> all;
    for (const auto& [id, device] : devices_) all.push_back(device);
    return all;
}

// Takes the mutex itself, so the caller must not hold it. Listing the watcher and announcing the
// present devices happen under one lock: a device plugged meanwhile is either already in the map
// or finds the watcher in the list.
void Registry::StartWatcher(DeviceWatcher* watcher) {
    WeakObject<DeviceWatcher> entry{watcher->WeakReference(), watcher};
    std::lock_guard lock(mutex);
    // Thrown before anything changes, so a second Start leaves no second entry.
    if (watcher->Started()) Throw(E_ILLEGAL_METHOD_CALL);
    watcher->MarkStarted();
    watchers_.push_back(std::move(entry));
    for (const auto& [id, device] : devices_) watcher->Announce(*device);
}

void Registry::StopWatcher(DeviceWatcher* watcher) {
    std::vector<WeakObject<DeviceWatcher>> removed;  // released outside the lock
    std::lock_guard lock(mutex);
    watcher->MarkStopped();
    auto it = std::find_if(watchers_.begin(), watchers_.end(), [&](const auto& e) { return e.object == watcher; });
    if (it == watchers_.end()) return;
    removed.push_back(std::move(*it));
    watchers_.erase(it);
}

std::vector<sim::HidUsage> Registry::StartedSelectors() {
    std::lock_guard lock(mutex);
    std::vector<sim::HidUsage> selectors;
    // Reads the object without resolving the weak reference: a watcher's destructor removes its
    // entry under this mutex, so a listed object still exists.
    for (const auto& w : watchers_) selectors.push_back(w.object->Selector());
    return selectors;
}

void Registry::SetGate(sim::HidReportGate gate) {
    std::lock_guard lock(gateMutex_);
    gated_.store(static_cast<bool>(gate), std::memory_order_release);
    gate_ = std::move(gate);
}

void Registry::PassGate(std::u16string_view id) {
    // Without a gate, readers of reports pass on this flag alone and take no lock.
    if (!gated_.load(std::memory_order_acquire)) return;
    sim::HidReportGate gate;
    {
        std::lock_guard lock(gateMutex_);
        // Copied so that the gate runs unlocked; it may block or call SetGate without holding up
        // others on gateMutex_.
        gate = gate_;
    }
    if (gate) gate(id);
}

Registry& TheRegistry() {
    static Registry& registry = *new Registry;
    return registry;
}

}  // namespace plat::detail::hid
