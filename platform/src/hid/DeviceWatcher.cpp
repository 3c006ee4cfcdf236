/*
 * Turns changes in the registry into Added and Removed events for one selector. The registry calls
 * Announce and Withdraw with its mutex held; they update the announced ids and post a delivery to
 * the events worker. The worker checks the status again and raises the handlers with the mutex
 * free. Start and Stop go through the registry, so the status, the announced ids and the list of
 * watchers change under one lock. The factory at the end reads a selector string and makes the
 * watcher for it.
 */
#include "DeviceWatcher.h"

#include "DeviceInformation.h"
#include "Selector.h"

#include "core/Builtins.h"
#include "core/Faults.h"

#include <runtime/Factories.h>

namespace plat::detail::hid {

// The registry's entry holds a plain pointer to this object, which StartedSelectors reads
// directly, so it must go before the object does. For a watcher never started no entry is found
// and nothing is removed.
DeviceWatcher::~DeviceWatcher() { TheRegistry().StopWatcher(this); }

HRESULT DeviceWatcher::add_Added(DeviceAddedHandler* handler, EventRegistrationToken* token) {
    return Call(token, [&] {
        FaultPoint("DeviceWatcher.add_Added");
        return added_.Add(handler);
    });
}

HRESULT DeviceWatcher::add_Removed(DeviceRemovedHandler* handler, EventRegistrationToken* token) {
    return Call(token, [&] {
        FaultPoint("DeviceWatcher.add_Removed");
        return removed_.Add(handler);
    });
}

HRESULT DeviceWatcher::get_Status(DeviceWatcherStatus* value) {
    return Call(value, [&] {
        std::lock_guard lock(TheRegistry().mutex);
        return status_;
    });
}

HRESULT DeviceWatcher::Start() {
    return Call([&] {
        FaultPoint("DeviceWatcher.Start");
        TheRegistry().StartWatcher(this);
    });
}

HRESULT DeviceWatcher::Stop() {
    return Call([&] {
        FaultPoint("DeviceWatcher.Stop");
        TheRegistry().StopWatcher(this);
    });
}

// Only a started watcher becomes Stopped; one stopped before its first start stays Created.
// Forgetting the announced ids lets a later Start announce the devices present again.
void DeviceWatcher::MarkStopped() {
    if (status_ == DeviceWatcherStatus::Started) status_ = DeviceWatcherStatus::Stopped;
    announced_.clear();
}

void DeviceWatcher::Announce(const SimDevice& device) {
    const sim::HidDeviceSetup& setup = device.Setup();
    // The match is tested first so that a foreign device's id is never recorded. The insert fails
    // for an id already announced, which keeps one device from being queued twice.
    if (!device.Matches(selector_) || !announced_.insert(setup.id).second) return;
    auto info = rt::Make<DeviceInformation>(setup.id, setup.name, setup.enabled);
    // The ComPtr keeps the watcher alive until the delivery has run. Posting while the registry's
    // mutex is held keeps the events in the order of the plugs and unplugs.
    TheRegistry().events.Post([self = ComPtr<DeviceWatcher>(this), info] { self->DeliverAdded(info.Get()); });
}

void DeviceWatcher::Withdraw(const std::u16string& id) {
    // An id that was never announced, or was forgotten by a stop, gives no event, so Removed is
    // queued only after an Added.
    if (announced_.erase(id) == 0) return;
    auto update = rt::Make<DeviceInformationUpdate>(id);
    TheRegistry().events.Post([self = ComPtr<DeviceWatcher>(this), update] { self->DeliverRemoved(update.Get()); });
}

// The lock ends before the handlers run: a handler may call Stop or get_Status, which take the
// same non-recursive mutex.
bool DeviceWatcher::StillStarted() {
    std::lock_guard lock(TheRegistry().mutex);
    return Started();
}

// A handler's failure is the delivery's and goes no further.
void DeviceWatcher::DeliverAdded(IDeviceInformation* info) {
    if (StillStarted()) rt::Guard([&] { added_.Raise(static_cast<IDeviceWatcher*>(this), info); });
}

void DeviceWatcher::DeliverRemoved(IDeviceInformationUpdate* update) {
    if (StillStarted()) rt::Guard([&] { removed_.Raise(static_cast<IDeviceWatcher*>(this), update); });
}

namespace {

class DeviceInformationFactory final
    : public rt::Object<DeviceInformationFactory, IActivationFactory, IDeviceInformationStatics> {
public:
    static std::u16string RuntimeClassName() { return rt::FactoryName(kDeviceInformationClass); }

    HRESULT CreateWatcher(HSTRING selector, IDeviceWatcher** watcher) override {
        return Call(watcher, [&] {
            FaultPoint("DeviceInformation.CreateWatcher");
            auto usage = ReadSelector(View(selector));
            // A selector that cannot be read as a page and usage fails here, before a watcher
            // exists.
            if (!usage) Throw(E_INVALIDARG);
            return rt::Make<DeviceWatcher>(*usage);
        });
    }
    // Records come from watchers only.
    HRESULT ActivateInstance(IInspectable** out) override {
        return Call(out, []() -> ComPtr<IInspectable> { Throw(E_NOTIMPL); });
    }
};

}  // namespace
}  // namespace plat::detail::hid

namespace plat::detail {

HRESULT MakeDeviceInformationFactory(IActivationFactory** factory) {
    return rt::MakeFactory<hid::DeviceInformationFactory>(factory);
}

}  // namespace plat::detail
