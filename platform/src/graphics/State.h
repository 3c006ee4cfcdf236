// Process-wide state of the graphics stand-in: the adapters as they are now, the lost
// flags of live devices, and the counters the simulation reads.
#pragma once

#include <platform/DXGI.h>
#include <platform/sim/Graphics.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace plat::detail {

struct AdapterInfo {
    LUID luid;
    std::u16string description;
    bool software;
};

// The default (hardware) adapter first, then the WARP adapter.
std::vector<AdapterInfo> CurrentAdapters();
// Changes each time the default adapter does.
uint64_t AdapterGeneration();

// A device's removed reason; the simulation can set it for every live device.
using RemovedFlag = std::shared_ptr<std::atomic<HRESULT>>;
RemovedFlag NewRemovedFlag();

struct Counters {
    std::atomic<int> hardwareDevices{0}, warpDevices{0}, swapChains{0}, bindings{0}, resizes{0}, presents{0},
        discards{0}, trims{0};
};
Counters& GraphicsCounters();

}  // namespace plat::detail
