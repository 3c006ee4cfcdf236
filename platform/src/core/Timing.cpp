#include <platform/Timing.h>
#include <platform/sim/Sim.h>

#include <atomic>
#include <chrono>

namespace {

constexpr int64_t kFrequency = 10'000'000;  // counts per second: one count is 100 ns

std::atomic<bool> g_manual{false};
std::atomic<int64_t> g_manualCount{0};

int64_t RealCount() {
    auto ns = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count() / 100;
}

}  // namespace

extern "C" {

int QueryPerformanceCounter(int64_t* count) {
    if (!count) return 0;
    *count = g_manual.load(std::memory_order_acquire) ? g_manualCount.load(std::memory_order_acquire) : RealCount();
    return 1;
}

int QueryPerformanceFrequency(int64_t* frequency) {
    if (!frequency) return 0;
    *frequency = kFrequency;
    return 1;
}

}  // extern "C"

namespace plat::sim {

void SetManualPerformanceCounter(bool manual) {
    // A manual counter starts where the real one stands, so the count never goes back.
    if (manual && !g_manual.load()) g_manualCount.store(RealCount());
    g_manual.store(manual, std::memory_order_release);
}

void AdvancePerformanceCounter(int64_t counts) { g_manualCount.fetch_add(counts, std::memory_order_acq_rel); }

void SetPerformanceCounter(int64_t value) { g_manualCount.store(value, std::memory_order_release); }

}  // namespace plat::sim
