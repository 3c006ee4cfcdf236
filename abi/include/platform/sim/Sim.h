// Simulation control: how tests and the demo host drive the platform stand-in.
// Component libraries never include this header.
#pragma once

#include <platform/Abi.h>
#include <platform/Errors.h>

#include <functional>
#include <string_view>

namespace plat::sim {

// Makes the named platform call fail with code: the next `count` times, or every time
// while count is negative, until ClearFaults. Calls that can fail name themselves in
// their header (for example "RoGetActivationFactory").
PLAT_API void SetFault(std::string_view call, HRESULT code, int count = 1);
PLAT_API void ClearFaults();
// Counts how often a named call has been made since the last ClearFaults.
PLAT_API int CallCount(std::string_view call);

// Blocks until the UI thread has run everything queued so far, and what that queued.
PLAT_API void WaitForUiIdle();
// Runs fn on the UI thread in its own turn and waits for it.
PLAT_API void RunOnUiThread(const std::function<void()>& fn);

// The performance counter runs on the real clock until made manual; a manual counter
// moves only when stepped.
PLAT_API void SetManualPerformanceCounter(bool manual);
PLAT_API void AdvancePerformanceCounter(int64_t counts);
PLAT_API void SetPerformanceCounter(int64_t value);

// Receives every failure a boundary translates (code and where it arose), on the thread
// that saw it, and misuse the platform detects (a single-threaded object used from two
// threads at once). An empty function removes the observer.
using FailureObserver = std::function<void(const FailureInfo&)>;
PLAT_API void SetFailureObserver(FailureObserver observer);

// Live platform objects (strings not included): tests check nothing leaks.
PLAT_API int LiveObjectCount();

}  // namespace plat::sim
