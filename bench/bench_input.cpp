// GetInputState, which the machine calls for every input it polls, and UpdateFrame
// with held turbo slots, once per emulated frame; one keyboard attached to the
// simulated window. HID: one input report decoded into a slot's state, and UpdateFrame
// with two controllers. The on-screen pad's hit test with ten fingers down, and the
// controller's frame and query over the keyboard and the pad. allocs/... counts every
// operator new made meanwhile, in any library.
#include "AllocationCount.h"

#include <AppManifest.h>
#include <Velnar/Inputs/InputInterfaces.h>

#include <platform/sim/Hid.h>
#include <platform/sim/Window.h>
#include <runtime/Collections.h>
#include <runtime/Events.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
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

namespace sim = plat::sim;

// Two controllers, each with twelve buttons, two axes and a hat, open in the HID source.
struct HidSetup {
    ComPtr<IVNInputHIDGamepadPublicNonVirtuals> hid;
    ComPtr<IVNInputSource> source;
};

sim::HidDeviceSetup Controller(std::u16string id) {
    return sim::HidGamepad(std::move(id), u"Bench", 12,
                           {sim::HidAxis(0x30, -127, 127), sim::HidAxis(0x31, 0, 255), sim::HidHat()});
}

HidSetup& TheHid() {
    static HidSetup h = [] {
        HidSetup made;
        TheKeyboard();  // registers the components
        ComPtr<IInspectable> object;
        plat::HString name(u"Velnar.Inputs.VNInputHIDGamepad");
        if (FAILED(RoActivateInstance(name.Get(), object.Put()))) std::abort();
        made.hid = object.As<IVNInputHIDGamepadPublicNonVirtuals>();
        made.source = object.As<IVNInputSource>();
        auto turbo = rt::Make<rt::Vector<int32_t>>(rt::StoredVector<int32_t>{9, 1});
        made.hid->SetTurboOrder(turbo.Get());
        bool attached = false;
        made.source->AttachWindow(plat::sim::AppWindow().Get(), &attached);
        sim::PlugHidDevice(Controller(u"bench-0"));
        sim::PlugHidDevice(Controller(u"bench-1"));
        sim::SettleHid();
        return made;
    }();
    return h;
}

// range(0) buttons held (the ninth and later are turbo), both axes off centre, the hat
// at a diagonal, ButtonPressed raised when range(1); the same report every time, as a
// controller held still sends it. The report is made once and delivered on this thread.
void BM_HidReportDecode(benchmark::State& state) {
    HidSetup& h = TheHid();
    h.hid->put_RaiseButtonEvents(state.range(1) != 0);
    auto handler = rt::MakeDelegate<GamepadButtonHandler>(
        [](IVNInputSourcePublicNonVirtuals*, IVNGamepadEventArgsPublicNonVirtuals*) {});
    EventRegistrationToken token{};
    h.hid->add_ButtonPressed(handler.Get(), &token);
    sim::HidReport report;
    for (int64_t b = 1; b <= state.range(0); ++b) report.active.push_back({9, static_cast<uint16_t>(b)});
    report.values = {{1, 0x30, 120}, {1, 0x31, 10}, {1, 0x39, 3}};
    sim::PreparedHidReport prepared;
    if (FAILED(sim::PrepareHidReport(u"bench-0", report, &prepared))) return state.SkipWithError("no device");
    sim::DeliverHidReport(prepared);  // steady state: held already
    uint64_t allocations = bench::Allocations();
    for (auto _ : state) sim::DeliverHidReport(prepared);
    allocations = bench::Allocations() - allocations;
    state.counters["allocs/report"] = double(allocations) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    h.hid->remove_ButtonPressed(token);
    sim::SendHidReport(u"bench-0", {});
    sim::SettleHid();
}
BENCHMARK(BM_HidReportDecode)->Args({1, 0})->Args({10, 0})->Args({10, 1});

// What the platform's own delivery of one report costs: the same report to an open
// device with one handler that does nothing, and no source.
void BM_HidReportDelivery(benchmark::State& state) {
    TheHid();
    sim::HidDeviceSetup setup = Controller(u"bench-plain");
    setup.collections = {{1, 2}};  // no source watches it
    sim::PlugHidDevice(setup);
    ComPtr<plat::IHidDeviceStatics> statics;
    plat::HString name(plat::kHidDeviceClass);
    ComPtr<plat::IAsyncOperation<plat::IHidDevice*>> op;
    if (FAILED(RoGetActivationFactory(name.Get(), plat::IHidDeviceStatics::iid, statics.PutVoid())) ||
        FAILED(statics->FromIdAsync(plat::HString(u"bench-plain").Get(), plat::FileAccessMode::Read, op.Put())))
        return state.SkipWithError("no open");
    sim::SettleHid();
    ComPtr<plat::IHidDevice> device;
    if (FAILED(op->GetResults(device.Put())) || !device) return state.SkipWithError("no device");
    EventRegistrationToken token{};
    auto nothing = [](plat::IHidDevice*, plat::IHidInputReportReceivedEventArgs*) {};
    device->add_InputReportReceived(rt::MakeDelegate<plat::HidInputReportReceivedHandler>(nothing).Get(), &token);
    sim::PreparedHidReport prepared;
    sim::PrepareHidReport(u"bench-plain", {{{9, 1}}, {}}, &prepared);
    uint64_t allocations = bench::Allocations();
    for (auto _ : state) sim::DeliverHidReport(prepared);
    allocations = bench::Allocations() - allocations;
    state.counters["allocs/report"] = double(allocations) / double(state.iterations());
    device.As<plat::IClosable>()->Close();
    sim::UnplugHidDevice(u"bench-plain");
}
BENCHMARK(BM_HidReportDelivery);

// Both controllers with buttons and a turbo button held: each frame copies both slots
// into their ports and runs the turbo pass.
void BM_HidUpdateFrame(benchmark::State& state) {
    HidSetup& h = TheHid();
    sim::SendHidReport(u"bench-0", {{{9, 1}, {9, 2}, {9, 9}}, {{1, 0x30, 120}}});
    sim::SendHidReport(u"bench-1", {{{9, 3}, {9, 10}}, {{1, 0x39, 5}}});
    sim::SettleHid();
    h.source->UpdateFrame();
    uint64_t allocations = bench::Allocations();
    for (auto _ : state) h.source->UpdateFrame();
    allocations = bench::Allocations() - allocations;
    state.counters["allocs/frame"] = double(allocations) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HidUpdateFrame);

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

template <class Statics>
ComPtr<typename Statics::InstanceType> InstanceOf(std::u16string_view className) {
    TheKeyboard();  // registers the components
    plat::HString name(className);
    ComPtr<Statics> factory;
    if (FAILED(RoGetActivationFactory(name.Get(), Statics::iid, factory.PutVoid()))) std::abort();
    ComPtr<typename Statics::InstanceType> instance;
    if (FAILED(factory->get_Instance(instance.Put()))) std::abort();
    return instance;
}

// The process-wide pad, laid out and attached (the controller's second child).
ComPtr<IVNInputSource> ThePad() {
    static ComPtr<IVNInputSource> pad = [] {
        auto instance = InstanceOf<IVNInputTouchpadStatics>(u"Velnar.Inputs.VNInputTouchpad");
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

void SendFingers(sim::PointerAction action) {
    for (uint32_t i = 0; i < std::size(kFingers); ++i) sim::SendPointer(action, i + 1, kFingers[i]);
}

// The hit test of ten fingers, each bound to its region by the first frame.
void BM_TouchpadUpdateFrameTenFingers(benchmark::State& state) {
    auto pad = ThePad();
    SendFingers(sim::PointerAction::Pressed);
    pad->UpdateFrame();
    uint64_t allocations = bench::Allocations();
    for (auto _ : state) pad->UpdateFrame();
    allocations = bench::Allocations() - allocations;
    state.counters["allocs/frame"] = double(allocations) / double(state.iterations());
    int16_t up = 0;
    pad->GetInputState(0, 1, 0, static_cast<int32_t>(VNGamepadButtons::JOYPAD_UP), &up);
    if (up != 1) state.SkipWithError("the d-pad finger pressed nothing");
    SendFingers(sim::PointerAction::Released);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TouchpadUpdateFrameTenFingers);

// The controller's frame (the keyboard's turbo pass and the pad's hit test) and two
// queries: one ORing both children, one of the pad's light gun (device 4).
void BM_ControllerUpdateFrame(benchmark::State& state) {
    ThePad();
    auto controller = InstanceOf<IVNInputControllerStatics>(u"Velnar.Inputs.VNInputController").As<IVNInputSource>();
    SendFingers(sim::PointerAction::Pressed);
    controller->UpdateFrame();
    uint64_t allocations = bench::Allocations();
    for (auto _ : state) {
        controller->UpdateFrame();
        int16_t value = 0;
        controller->GetInputState(0, 1, 0, static_cast<int32_t>(VNGamepadButtons::JOYPAD_B), &value);
        benchmark::DoNotOptimize(value);
        controller->GetInputState(0, kDeviceLightGun, 0, 0, &value);
        benchmark::DoNotOptimize(value);
    }
    allocations = bench::Allocations() - allocations;
    state.counters["allocs/frame"] = double(allocations) / double(state.iterations());
    SendFingers(sim::PointerAction::Released);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerUpdateFrame);

}  // namespace

BENCHMARK_MAIN();
