// GetInputState, which the machine calls for every input it polls, and UpdateFrame
// once per emulated frame: the keyboard with held turbo slots, the on-screen pad's hit
// test with ten fingers down, and the controller over both. Each reports the heap
// allocations one call makes ("allocs"), counted by a replaced operator new.
#include <AppManifest.h>
#include <Velnar/Inputs/InputInterfaces.h>

#include <platform/sim/Window.h>
#include <runtime/Collections.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<uint64_t> allocations{0};

void* Allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

// Replaced for the whole process: the components' calls land here too.
__attribute__((visibility("default"))) void* operator new(std::size_t size) { return Allocate(size); }
__attribute__((visibility("default"))) void* operator new[](std::size_t size) { return Allocate(size); }
__attribute__((visibility("default"))) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Allocations per iteration of the timed loop.
class AllocationCounter {
public:
    explicit AllocationCounter(benchmark::State& state) : state_(state), start_(allocations.load()) {}
    ~AllocationCounter() {
        const double made = static_cast<double>(allocations.load() - start_);
        state_.counters["allocs"] = benchmark::Counter(made / static_cast<double>(state_.iterations()));
    }

private:
    benchmark::State& state_;
    uint64_t start_;
};

using namespace Velnar::Engine;
using namespace Velnar::Inputs;
using plat::ComPtr;
using VK = plat::VirtualKey;

struct Keyboard {
    ComPtr<IVNInputKeyboardPublicNonVirtuals> keyboard;
    ComPtr<IVNInputSource> source;
};

void Register() {
    static const HRESULT registered = app::RegisterComponents();
    if (FAILED(registered)) std::abort();
}

ComPtr<IInspectable> ActivateOrDie(std::u16string_view className) {
    Register();
    ComPtr<IInspectable> object;
    plat::HString name(className);
    if (FAILED(RoActivateInstance(name.Get(), object.Put()))) std::abort();
    return object;
}

Keyboard& TheKeyboard() {
    static Keyboard k = [] {
        Keyboard made;
        ComPtr<IInspectable> object = ActivateOrDie(u"Velnar.Inputs.VNInputKeyboard");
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
    {
        AllocationCounter counter(state);
        for (auto _ : state) {
            int16_t value = 0;
            source->GetInputState(0, 1, 0, id, &value);
            benchmark::DoNotOptimize(value);
            id = id == kButtonSlotsPerPort - 1 ? 0 : id + 1;
        }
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
    {
        AllocationCounter counter(state);
        for (auto _ : state) k.source->UpdateFrame();
    }
    for (size_t i = 0; i < held; ++i) plat::sim::ReleaseKey(keys[i]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateFrameWithHeldTurbo)->Arg(0)->Arg(2)->Arg(8);

// What the pad needs of a renderer context to lay out its touch zones: the logical size.
class LayoutContext final : public rt::Object<LayoutContext, IVNVideoRendererContext> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Bench.LayoutContext";
    HRESULT get_OutputSize(plat::Size* value) override { return Get(value, plat::Size{480, 800}); }
    HRESULT get_LogicalSize(plat::Size* value) override { return Get(value, plat::Size{480, 800}); }
    HRESULT get_Direct2DFactory(IVNObjectContextPublicNonVirtuals** value) override { return Get(value, nullptr); }
    HRESULT get_Direct2DDevice(IVNObjectContextPublicNonVirtuals** value) override { return Get(value, nullptr); }
    HRESULT get_Direct2DContext(IVNObjectContextPublicNonVirtuals** value) override { return Get(value, nullptr); }
    HRESULT get_DirectWriteFactory(IVNObjectContextPublicNonVirtuals** value) override { return Get(value, nullptr); }
    HRESULT get_ImagingFactory(IVNObjectContextPublicNonVirtuals** value) override { return Get(value, nullptr); }
    HRESULT get_VideoRect(plat::Rect* value) override { return Get(value, plat::Rect{0, 0, 480, 360}); }
};

// Ten fingers on the default 480 x 800 layout: the d-pad's four zones and corners, both
// faces, both bars, and one outside every region.
constexpr plat::Point kFingers[] = {{85, 610},  {30, 650},  {140, 730}, {85, 730},  {375, 680},
                                    {435, 720}, {400, 700}, {210, 790}, {270, 790}, {300, 300}};

// The process-wide pad, laid out and attached (the controller's second child).
ComPtr<IVNInputSource> ThePad() {
    static ComPtr<IVNInputSource> pad = [] {
        Register();
        plat::HString name(u"Velnar.Inputs.VNInputTouchpad");
        ComPtr<IVNInputTouchpadStatics> factory;
        if (FAILED(RoGetActivationFactory(name.Get(), IVNInputTouchpadStatics::iid, factory.PutVoid()))) std::abort();
        ComPtr<IVNInputTouchpadPublicNonVirtuals> instance;
        factory->get_Instance(instance.Put());
        auto overlay = instance.As<IVNVideoRenderer>();
        overlay->SetRendererContext(rt::Make<LayoutContext>().Get());
        if (FAILED(overlay->CreateSizeDependentResources())) std::abort();
        auto source = instance.As<IVNInputSource>();
        bool attached = false;
        source->AttachWindow(plat::sim::AppWindow().Get(), &attached);
        return source;
    }();
    return pad;
}

void PressFingers() {
    for (uint32_t i = 0; i < std::size(kFingers); ++i)
        plat::sim::SendPointer(plat::sim::PointerAction::Pressed, i + 1, kFingers[i]);
}

void ReleaseFingers() {
    for (uint32_t i = 0; i < std::size(kFingers); ++i)
        plat::sim::SendPointer(plat::sim::PointerAction::Released, i + 1, kFingers[i]);
}

// The hit test of ten fingers, each bound to its region by the first frame.
void BM_TouchpadUpdateFrameTenFingers(benchmark::State& state) {
    auto pad = ThePad();
    PressFingers();
    pad->UpdateFrame();
    {
        AllocationCounter counter(state);
        for (auto _ : state) pad->UpdateFrame();
    }
    int16_t up = 0;
    pad->GetInputState(0, 1, 0, static_cast<int32_t>(VNGamepadButtons::JOYPAD_UP), &up);
    if (up != 1) state.SkipWithError("the d-pad finger pressed nothing");
    ReleaseFingers();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TouchpadUpdateFrameTenFingers);

// The controller's frame: the keyboard's turbo pass and the pad's hit test; and its
// query, which ORs both children (or reads the pad's light gun for device 4).
void BM_ControllerUpdateFrame(benchmark::State& state) {
    auto pad = ThePad();
    ComPtr<IVNInputControllerStatics> factory;
    plat::HString name(u"Velnar.Inputs.VNInputController");
    if (FAILED(RoGetActivationFactory(name.Get(), IVNInputControllerStatics::iid, factory.PutVoid()))) std::abort();
    ComPtr<IVNInputControllerPublicNonVirtuals> instance;
    factory->get_Instance(instance.Put());
    auto controller = instance.As<IVNInputSource>();
    PressFingers();
    controller->UpdateFrame();
    {
        AllocationCounter counter(state);
        for (auto _ : state) {
            controller->UpdateFrame();
            int16_t value = 0;
            controller->GetInputState(0, 1, 0, static_cast<int32_t>(VNGamepadButtons::JOYPAD_B), &value);
            benchmark::DoNotOptimize(value);
            controller->GetInputState(0, kDeviceLightGun, 0, 0, &value);
            benchmark::DoNotOptimize(value);
        }
    }
    ReleaseFingers();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerUpdateFrame);

}  // namespace

BENCHMARK_MAIN();
