#include "VNTimer.h"

#include <platform/Timing.h>

#include <cmath>
#include <limits>

namespace Velnar::Engine {

int64_t VNTimer::CountsToTicks(int64_t counts, int64_t frequency) {
    int64_t seconds = counts / frequency;
    int64_t rest = counts % frequency;  // |rest| < frequency, so rest * 10^7 fits up to ~9.2e11 Hz
    return seconds * kTicksPerSecond + rest * kTicksPerSecond / frequency;
}

void VNTimer::Start() {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&startCount_);
}

int64_t VNTimer::ElapsedTicks() const {
    int64_t now = 0;
    QueryPerformanceCounter(&now);
    // Wrapping difference: a start moved far into the future must not overflow.
    return CountsToTicks(int64_t(uint64_t(now) - uint64_t(startCount_)), frequency_);
}

void VNTimer::MoveStart(int64_t microseconds) {
    double counts = double(frequency_) * (double(microseconds) * 0.000001);
    // Saturate rather than convert an out-of-range double, which is undefined.
    constexpr double kLimit = 9.2233720368547748e18;
    int64_t c = counts >= kLimit    ? std::numeric_limits<int64_t>::max()
                : counts <= -kLimit ? std::numeric_limits<int64_t>::min()
                                    : static_cast<int64_t>(counts);
    int64_t now = 0;
    QueryPerformanceCounter(&now);
    startCount_ = int64_t(uint64_t(now) - uint64_t(c));
}

}  // namespace Velnar::Engine
