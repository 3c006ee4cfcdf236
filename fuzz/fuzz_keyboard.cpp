// "Velnar.Inputs.VNInputKeyboard" activated by name and attached to the simulated window,
// driven by a fuzzed program: preset and mode changes, the four mapping setters with
// any keys, buttons, commands and slots, key events through simulation control, frames
// and state queries. Every call answers a documented code; at the end each key pressed
// is released and the keyboard detached, so one input leaves nothing behind for the next.
#include "FuzzSupport.h"

#include <AppManifest.h>
#include <Velnar/Inputs/InputInterfaces.h>

#include <platform/ComPtr.h>
#include <platform/HString.h>
#include <platform/sim/Sim.h>
#include <platform/sim/Window.h>
#include <runtime/Collections.h>
#include <runtime/Events.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <set>

namespace {

using namespace Velnar::Engine;
using namespace Velnar::Inputs;
using fuzz::Expect;
using fuzz::ExpectCode;
using plat::ComPtr;
using VK = plat::VirtualKey;

// Mostly values near the valid ranges, sometimes any 32-bit value.
int32_t Value(FuzzedDataProvider& data, int32_t nearTo) {
    // The lower bound of -2 brings in negative values just outside an enum or index: with nearTo 4
    // the first branch gives -2 to 4.
    return data.ConsumeBool() ? data.ConsumeIntegralInRange<int32_t>(-2, nearTo) : data.ConsumeIntegral<int32_t>();
}

// Builds a list of up to eight items, or none at all. The setters draw their two lists separately,
// so the lengths may differ, one may be null while the other is not, and a key may occur twice.
template <class T>
ComPtr<plat::IVector<T>> VectorOf(FuzzedDataProvider& data, int32_t nearTo) {
    if (data.ConsumeBool()) return nullptr;  // a null vector is an empty one
    rt::StoredVector<T> items(data.ConsumeIntegralInRange<size_t>(0, 8));
    for (auto& item : items) item = static_cast<T>(Value(data, nearTo));
    return rt::Make<rt::Vector<T>>(std::move(items));
}

// A null map is one of the inputs SetRawKeyMap has to answer with a documented code.
ComPtr<plat::IMap<VNKeyboardKeys, VK>> RawKeyMap(FuzzedDataProvider& data) {
    if (data.ConsumeBool()) return nullptr;
    auto map = rt::Make<rt::Map<VNKeyboardKeys, VK>>();
    for (size_t n = data.ConsumeIntegralInRange<size_t>(0, 8); n > 0; --n) {
        // Insert reports here whether the key was already present. Both answers are fine, so a
        // repeated key just overwrites its entry and the map may end up smaller than n.
        bool replaced = false;
        ExpectCode(
            map->Insert(static_cast<VNKeyboardKeys>(Value(data, 520)), static_cast<VK>(Value(data, 260)), &replaced),
            {S_OK}, "IMap::Insert");
    }
    return map;
}

VNKeyboardMappingPresets Preset(FuzzedDataProvider& data) {
    return static_cast<VNKeyboardMappingPresets>(Value(data, 4));
}

// Shared by the four mapping setters, which may refuse their arguments. The property setters below
// are held to S_OK whatever value they get.
const std::initializer_list<HRESULT> kSetterCodes = {S_OK, E_INVALIDARG, E_BOUNDS};

}  // namespace

// libFuzzer calls this once before the first input. Activation by class name in the target depends
// on this registration.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Expect(SUCCEEDED(app::RegisterComponents()), "the manifest registers");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    plat::HStringReference name(u"Velnar.Inputs.VNInputKeyboard");
    ComPtr<IInspectable> object;
    ExpectCode(RoActivateInstance(name.Get(), object.Put()), {S_OK}, "RoActivateInstance");
    auto keyboard = object.As<IVNInputKeyboardPublicNonVirtuals>();
    auto source = object.As<IVNInputSource>();
    // Reads the command as a real subscriber would and hands any failure back to whoever raised
    // the event.
    auto handler = rt::MakeDelegate<CommandRaisedHandler>(
        [](IVNInputSource*, IVNInputEventArgsPublicNonVirtuals* args) -> HRESULT {
            VNInputCommands command{};
            return args->get_Command(&command);
        });
    EventRegistrationToken token{};
    ExpectCode(source->add_CommandRaised(handler.Get(), &token), {S_OK}, "add_CommandRaised");
    // Two things are checked: the call succeeds, and it reports through the flag that the window
    // was taken.
    bool attached = false;
    ExpectCode(source->AttachWindow(plat::sim::AppWindow().Get(), &attached), {S_OK}, "AttachWindow");
    Expect(attached, "the keyboard attaches to the application window");

    // Keys pressed or repeated and not released since. As a set it holds a key once however often
    // it went down, so the clean-up releases it once.
    std::set<int32_t> held;
    // Picking a case uses up input, so the loop ends. A case that runs out of bytes halfway still
    // completes, because the provider then answers the lowest value of the range asked for.
    while (data.remaining_bytes() > 0) {
        switch (data.ConsumeIntegralInRange(0, 12)) {
            case 0: ExpectCode(keyboard->put_Player1Preset(Preset(data)), {S_OK}, "put_Player1Preset"); break;
            case 1: ExpectCode(keyboard->put_Player2Preset(Preset(data)), {S_OK}, "put_Player2Preset"); break;
            case 2: ExpectCode(keyboard->put_RawKeyMode(data.ConsumeBool()), {S_OK}, "put_RawKeyMode"); break;
            case 3: {
                // Preset and keys are drawn in statements of their own because C++ leaves the
                // order of argument evaluation open. With one draw left in the call, an input
                // decodes the same way under any compiler.
                auto preset = Preset(data);
                auto keys = VectorOf<VK>(data, 260);
                // The temporary button vector lives until the end of the full expression, so the
                // raw pointer from Get stays valid during the call.
                ExpectCode(keyboard->SetButtonMapping(preset, keys.Get(), VectorOf<VNGamepadButtons>(data, 22).Get()),
                           kSetterCodes, "SetButtonMapping");
                break;
            }
            case 4: {
                auto preset = Preset(data);
                auto keys = VectorOf<VK>(data, 260);
                ExpectCode(keyboard->SetTurboMapping(preset, keys.Get(), VectorOf<VNGamepadButtons>(data, 22).Get()),
                           kSetterCodes, "SetTurboMapping");
                break;
            }
            case 5: {
                auto preset = Preset(data);
                auto keys = VectorOf<VK>(data, 260);
                ExpectCode(keyboard->SetCommandMapping(preset, keys.Get(), VectorOf<VNInputCommands>(data, 40).Get()),
                           kSetterCodes, "SetCommandMapping");
                break;
            }
            case 6: ExpectCode(keyboard->SetRawKeyMap(RawKeyMap(data).Get()), kSetterCodes, "SetRawKeyMap"); break;
            case 7: {
                const auto action = static_cast<plat::sim::KeyAction>(data.ConsumeIntegralInRange(0, 2));
                // May lie outside the range of real key codes, and a release may name a key that
                // was never pressed.
                const int32_t key = Value(data, 260);
                if (action == plat::sim::KeyAction::Press) plat::sim::PressKey(static_cast<VK>(key));
                if (action == plat::sim::KeyAction::Repeat) plat::sim::RepeatKey(static_cast<VK>(key));
                if (action == plat::sim::KeyAction::Release) plat::sim::ReleaseKey(static_cast<VK>(key));
                // A repeat counts as holding the key even without a press before it, so it is
                // released at the end too.
                if (action == plat::sim::KeyAction::Release)
                    held.erase(key);
                else
                    held.insert(key);
                break;
            }
            case 8: ExpectCode(source->UpdateFrame(), {S_OK}, "UpdateFrame"); break;
            case 9: {
                int16_t state = -1;
                // The declarators are evaluated from left to right, so the four draws have a fixed
                // order, unlike draws made in an argument list.
                const int32_t port = Value(data, 3), device = Value(data, 4), index = Value(data, 2),
                              id = Value(data, 520);
                ExpectCode(source->GetInputState(port, device, index, id, &state), {S_OK, E_INVALIDARG},
                           "GetInputState");
                break;
            }
            case 10:
                // Any mode is accepted, known or not, and the mapping is reapplied at once, so no
                // other step of the program runs between the two calls.
                ExpectCode(source->put_InputMode(Value(data, 3)), {S_OK}, "put_InputMode");
                ExpectCode(source->ReapplyMapping(), {S_OK}, "ReapplyMapping");
                break;
            // Zero and negative periods are among the values drawn, and they must be accepted as
            // well.
            case 11: ExpectCode(source->put_TurboPeriod(Value(data, 8)), {S_OK}, "put_TurboPeriod"); break;
            case 12: ExpectCode(source->ResetState(), {S_OK}, "ResetState"); break;
        }
    }

    // Done while the keyboard is still attached and subscribed, so the key-up events take the
    // usual path through it.
    for (int32_t key : held) plat::sim::ReleaseKey(static_cast<VK>(key));
    // A null window detaches. The flag is not looked at here, since the handler counts below show
    // the result.
    ExpectCode(source->AttachWindow(nullptr, &attached), {S_OK}, "AttachWindow(null)");
    ExpectCode(source->remove_CommandRaised(token), {S_OK}, "remove_CommandRaised");
    ExpectCode(object.As<plat::IClosable>()->Close(), {S_OK}, "Close");
    // Lets work queued for the UI thread finish before the handlers are counted.
    plat::sim::WaitForUiIdle();
    // The keyboard object is still alive here, as its pointers are released on return. The check
    // therefore covers what detaching and Close undo, not what destruction would.
    Expect(plat::sim::WindowHandlerCount("KeyDown") == 0 && plat::sim::WindowHandlerCount("KeyUp") == 0,
           "a detached keyboard leaves no handler on the window");
    return 0;
}
