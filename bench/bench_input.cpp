// GetInputState, which the machine calls for every input it polls, and UpdateFrame
// with held turbo slots, once per emulated frame; one keyboard attached to the
// simulated window.
#include <AppManifest.h>
#include <Velnar/Inputs/InputInterfaces.h>

#include <platform/sim/Window.h>
#include <runtime/Collections.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace Velnar::Engine;
using namespace Velnar::Inputs;
using plat::ComPtr;
using VK = plat::VirtualKey;

struct Keyboard {
    ComPtr<IVNInputKeyboardPublicNonVirtuals> keyboard;
    ComPtr<IVNInputSource> source;
};

Keyboard& TheKeyboard() {
    static Keyboard k = [] {
        Keyboard made;
        ComPtr<IInspectable> object;
        plat::HString name(u"Velnar.Inputs.VNInputKeyboard");
        if (FAILED(app::RegisterComponents()) || FAILED(RoActivateInstance(name.Get(), object.Put()))) std::abort();
        made.keyboard = object.As<IVNInputKeyboardPublicNonVirtuals>();
        made.source = object.As<IVNInputSource>();
        bool attached = false;
        made.source->AttachWindow(plat::sim::AppWindow().Get(), &attached);
        return made;
    }();
    return k;
}

void BM_GetInputState(benchmark::State& state) {
    IVNInputSource* source = TheKeyboard().source.Get();
    plat::sim::PressKey(VK::W);
    int32_t id = 0;
    for (auto _ : state) {
        int16_t value = 0;
        source->GetInputState(0, 1, 0, id, &value);
        benchmark::DoNotOptimize(value);
        id = id == kButtonSlotsPerPort - 1 ? 0 : id + 1;
    }
    plat::sim::ReleaseKey(VK::W);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetInputState);

// range(0) turbo keys held, each on a slot of its own.
void BM_UpdateFrameWithHeldTurbo(benchmark::State& state) {
    const VK keys[] = {VK::Q, VK::E, VK::R, VK::T, VK::Y, VK::O, VK::P, VK::L};
    const VNGamepadButtons ids[] = {VNGamepadButtons::JOYPAD_X,  VNGamepadButtons::JOYPAD_L,
                                    VNGamepadButtons::JOYPAD_R,  VNGamepadButtons::JOYPAD_L2,
                                    VNGamepadButtons::JOYPAD_R2, VNGamepadButtons::JOYPAD_L3,
                                    VNGamepadButtons::JOYPAD_R3, VNGamepadButtons::JOYPAD_Y};
    const auto held = static_cast<size_t>(state.range(0));
    Keyboard& k = TheKeyboard();
    auto keyVector = rt::Make<rt::Vector<VK>>(rt::StoredVector<VK>(keys, keys + held));
    auto idVector = rt::Make<rt::Vector<VNGamepadButtons>>(rt::StoredVector<VNGamepadButtons>(ids, ids + held));
    k.keyboard->SetTurboMapping(VNKeyboardMappingPresets::Letters, keyVector.Get(), idVector.Get());
    for (size_t i = 0; i < held; ++i) plat::sim::PressKey(keys[i]);
    for (auto _ : state) k.source->UpdateFrame();
    for (size_t i = 0; i < held; ++i) plat::sim::ReleaseKey(keys[i]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateFrameWithHeldTurbo)->Arg(0)->Arg(2)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
