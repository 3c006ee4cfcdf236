#pragma once

#include <Velnar/Inputs/InputInterfaces.h>

#include <runtime/Factories.h>

#include <array>

namespace Velnar::Inputs {

// One finger the on-screen pad follows, from its press to its release. The pad reads
// and writes the plain fields under its StateLock; it never hands its records out.
class PointerInfo final : public rt::Object<PointerInfo, IPointerInfoPublicNonVirtuals> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Inputs.PointerInfo";
    using Factory = rt::PlainFactory<PointerInfo>;

    HRESULT get_PointerId(uint32_t* value) override { return Get(value, PointerId); }
    HRESULT put_PointerId(uint32_t value) override {
        return Call([&] { PointerId = value; });
    }
    HRESULT get_RegionIndex(int32_t* value) override { return Get(value, RegionIndex); }
    HRESULT put_RegionIndex(int32_t value) override {
        return Call([&] { RegionIndex = value; });
    }

    uint32_t PointerId = 0;
    int32_t RegionIndex = 0;  // -1 until bound; set by the pad as it makes the record
    plat::Point Position{};   // the latest position less TouchOffset, in layout coordinates
    // The button slots (port x 20 + id) this finger has pressed; read by nothing.
    std::array<bool, Engine::kPorts * Engine::kButtonSlotsPerPort> PressedSlots{};
};

}  // namespace Velnar::Inputs
