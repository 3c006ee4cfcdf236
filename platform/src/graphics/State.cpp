/*
 * Holds the graphics state shared by the whole process: the default adapter, the removed flags of
 * devices and the counters. One mutex guards the adapter and the list of flags, while the counters
 * are atomics used without it. The simulation functions act on devices only through this state: a
 * removal is stored in the shared flags, and an adapter change raises the generation, which can be
 * compared with an earlier reading.
 */
#include "graphics/State.h"

#include "display/Display.h"
#include "graphics/MadeBitmaps.h"

#include <mutex>

namespace plat::detail {
namespace {

constexpr uint32_t kFirstAdapterLuid = 0x1001;

struct AdapterState {
    std::mutex mutex;
    uint32_t defaultLuid = kFirstAdapterLuid;
    uint64_t generation = 0;
    // Weak, so that this list does not keep a flag alive once its holders are gone.
    std::vector<std::weak_ptr<std::atomic<HRESULT>>> devices;  // removed flags of devices made so far
};

AdapterState& State() {
    static AdapterState& state = *new AdapterState;  // outlives every static that may call
    return state;
}

}  // namespace

std::vector<AdapterInfo> CurrentAdapters() {
    AdapterState& s = State();
    std::lock_guard lock(s.mutex);
    return {{{s.defaultLuid, 0}, u"Velnar Simulated Display Adapter", false},
            {{0x0F00, 0}, u"Velnar Software Rasterizer (WARP)", true}};
}

uint64_t AdapterGeneration() {
    AdapterState& s = State();
    std::lock_guard lock(s.mutex);
    return s.generation;
}

RemovedFlag NewRemovedFlag() {
    auto flag = std::make_shared<std::atomic<HRESULT>>(S_OK);
    AdapterState& s = State();
    std::lock_guard lock(s.mutex);
    // Clearing out dead entries at each new flag keeps the list from growing as devices come and
    // go.
    std::erase_if(s.devices, [](const auto& w) { return w.expired(); });
    s.devices.push_back(flag);
    return flag;
}

Counters& GraphicsCounters() {
    static Counters& counters = *new Counters;
    return counters;
}

}  // namespace plat::detail

namespace plat::sim {

void RemoveDevices(HRESULT reason) {
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    // Reaches only flags that exist now; one made later starts at S_OK again.
    for (auto& weak : s.devices)
        if (auto flag = weak.lock()) flag->store(reason);
}

void ChangeDefaultAdapter() {
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    // The LUID goes from 0x1001 to 0x1002 and so on, under the same lock as the generation, so
    // neither is seen changed without the other.
    ++s.defaultLuid;
    ++s.generation;
}

LUID DefaultAdapterLuid() {
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    return {s.defaultLuid, 0};
}

GraphicsCounters Counters() {
    auto& c = detail::GraphicsCounters();
    return {c.hardwareDevices.load(), c.warpDevices.load(), c.swapChains.load(), c.bindings.load(),
            c.resizes.load(),         c.presents.load(),    c.discards.load(),   c.trims.load()};
}

void ResetGraphics() {
    auto& c = detail::GraphicsCounters();
    for (auto* counter : {&c.hardwareDevices, &c.warpDevices, &c.swapChains, &c.bindings, &c.resizes, &c.presents,
                          &c.discards, &c.trims})
        counter->store(0);
    {
        auto& s = detail::State();
        std::lock_guard lock(s.mutex);
        // The generation goes up here as well instead of back to zero, so a reading taken before
        // the reset no longer matches. If the default never changed, it stays as it is.
        if (s.defaultLuid != detail::kFirstAdapterLuid) {
            s.defaultLuid = detail::kFirstAdapterLuid;
            ++s.generation;
        }
    }
    detail::ResetDisplayState();
    detail::ResetMadeBitmaps();
}

}  // namespace plat::sim
