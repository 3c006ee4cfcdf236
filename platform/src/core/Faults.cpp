/*
 * Keeps failures to be injected by call name, together with a count of the calls made under each
 * name. Fault points go through CheckFault, which counts first and then looks for a set failure,
 * while the simulation functions edit and read the same table under its mutex. Separately, one
 * observer slot with its own lock receives the failures passed to ReportFailure.
 */
#include "Faults.h"

#include <platform/sim/Sim.h>

#include <map>
#include <mutex>
#include <string>

namespace plat::detail {
namespace {

struct Fault {
    HRESULT code;
    // Never 0 inside the table: SetFault erases on 0, and CheckFault erases an entry as it reaches
    // 0.
    int remaining;  // negative: until cleared
};

struct FaultTable {
    std::mutex mutex;
    // The transparent comparison lets find take a string_view without building a string.
    std::map<std::string, Fault, std::less<>> faults;
    std::map<std::string, int, std::less<>> calls;
};

FaultTable& Table() {
    static FaultTable& table = *new FaultTable;  // outlives every static that may call
    return table;
}

}  // namespace

HRESULT CheckFault(std::string_view call) {
    FaultTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto c = t.calls.find(call);
    if (c == t.calls.end())
        t.calls.emplace(std::string(call), 1);
    else
        ++c->second;
    auto it = t.faults.find(call);
    if (it == t.faults.end()) return S_OK;
    // Copied before the erase below, which invalidates the iterator.
    HRESULT code = it->second.code;
    // With a count of 2, the first call leaves 1, the second erases the entry and still fails, and
    // the third gets S_OK. A negative count is not touched.
    if (it->second.remaining > 0 && --it->second.remaining == 0) t.faults.erase(it);
    return code;
}

}  // namespace plat::detail

namespace plat::sim {

void SetFault(std::string_view call, HRESULT code, int count) {
    auto& t = detail::Table();
    std::lock_guard lock(t.mutex);
    if (count == 0)
        t.faults.erase(std::string(call));
    else
        t.faults.insert_or_assign(std::string(call), detail::Fault{code, count});
}

void ClearFaults() {
    auto& t = detail::Table();
    std::lock_guard lock(t.mutex);
    t.faults.clear();
    t.calls.clear();
}

int CallCount(std::string_view call) {
    auto& t = detail::Table();
    std::lock_guard lock(t.mutex);
    auto it = t.calls.find(call);
    return it == t.calls.end() ? 0 : it->second;
}

namespace {
struct ObserverSlot {
    std::mutex mutex;
    sim::FailureObserver observer;
};
ObserverSlot& Observer() {
    static ObserverSlot& slot = *new ObserverSlot;  // reports may come while statics are torn down
    return slot;
}
}  // namespace

void SetFailureObserver(FailureObserver observer) {
    auto& slot = Observer();
    std::lock_guard lock(slot.mutex);
    slot.observer = std::move(observer);
}

}  // namespace plat::sim

namespace plat {

void ReportFailure(const FailureInfo& failure) noexcept {
    sim::FailureObserver observer;
    {
        auto& slot = sim::Observer();
        std::lock_guard lock(slot.mutex);
        observer = slot.observer;  // called outside the lock: it may report again
    }
    if (!observer) return;
    try {
        observer(failure);
    } catch (...) {
        // An observer's own failure must not escape a noexcept boundary.
    }
}

}  // namespace plat
