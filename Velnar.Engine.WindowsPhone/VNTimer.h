#pragma once

#include <Velnar/Engine/Contracts.h>
#include <runtime/Factories.h>

namespace Velnar::Engine {

// Stopwatch over the performance counter; ticks are 100 ns.
class VNTimer final : public rt::Object<VNTimer, IVNTimerPublicNonVirtuals, plat::IClosable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Engine.VNTimer";
    using Factory = rt::PlainFactory<VNTimer>;

    VNTimer() { Start(); }

    HRESULT get_Frequency(int64_t* value) override {
        return Call(value, [&] { return frequency_; });
    }
    HRESULT get_ElapsedTicks(int64_t* value) override {
        return Call(value, [&] { return ElapsedTicks(); });
    }
    HRESULT Restart() override {
        return Call([&] { Start(); });
    }
    HRESULT SetElapsed(int64_t microseconds) override {
        return Call([&] { MoveStart(microseconds); });
    }
    HRESULT MillisecondsToTicks(uint32_t milliseconds, int64_t* ticks) override {
        return Call(ticks, [&] { return int64_t(uint64_t(milliseconds) * kTicksPerMillisecond); });
    }
    HRESULT TicksToMilliseconds(int64_t ticks, int32_t* milliseconds) override {
        return Call(milliseconds, [&] { return ToMilliseconds(ticks); });
    }
    HRESULT MillisecondsSince(int64_t ticks, int32_t* milliseconds) override {
        return Call(milliseconds, [&] { return ToMilliseconds(int64_t(uint64_t(ElapsedTicks()) - uint64_t(ticks))); });
    }

    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerMillisecond = 10'000;

    // count * kTicksPerSecond / frequency without the 64-bit product: whole seconds and
    // the remainder apart, the same quotient wherever the product fits.
    static int64_t CountsToTicks(int64_t counts, int64_t frequency);

private:
    void Start();
    void MoveStart(int64_t microseconds);
    int64_t ElapsedTicks() const;
    // The low 32 bits of the truncated quotient: spans beyond ~24.8 days wrap.
    static int32_t ToMilliseconds(int64_t ticks) { return static_cast<int32_t>(ticks / kTicksPerMillisecond); }

    int64_t frequency_ = 0;   // counts per second
    int64_t startCount_ = 0;  // counter value at which the stopwatch reads 0
};

}  // namespace Velnar::Engine
