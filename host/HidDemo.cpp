// HID game controllers: two simulated controllers are plugged in while the HID gamepad
// source is attached; a short script of their reports plays, each step printing the
// two ports' pressed buttons and the button events raised; then the Gamepads list,
// with the ports swapped, and one controller unplugged.
#include "Demo.h"
#include "InputParts.h"

#include <Velnar/Inputs/InputInterfaces.h>

#include <platform/sim/Hid.h>
#include <platform/sim/Window.h>
#include <runtime/Collections.h>
#include <runtime/Events.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using demo::CommandLog;
using demo::PortButtons;

using namespace Velnar::Engine;
using namespace Velnar::Inputs;
namespace sim = plat::sim;

// Drives a HID gamepad source from simulated devices and prints what comes out. Run subscribes and
// attaches the source, plugs in the devices, then for each step sends a report, settles the
// simulation and updates the frame before it reads the ports. Button events reach the EventLog
// through the delegates, and each printed line drains it, so a line holds the events since the one
// before. The delegates hold the log by reference, so it must outlive the source's use of them.
class EventLog {
public:
    HRESULT Record(bool pressed, IVNGamepadEventArgsPublicNonVirtuals* args) {
        plat::HString id;
        int32_t number = 0;
        if (HRESULT hr = args->get_DeviceId(id.Put()); FAILED(hr)) return hr;
        if (HRESULT hr = args->get_ButtonNumber(&number); FAILED(hr)) return hr;
        std::string device = demo::Narrow(id.View());
        // For "HID\VID_1209&PID_0001\pad" this leaves "pad". With no backslash, rfind gives npos,
        // adding 1 wraps to 0 and nothing is erased.
        device.erase(0, device.rfind('\\') + 1);  // the id's last part names the device here
        std::lock_guard lock(mutex_);
        // A press of button 9 on the pad is logged as "+pad#9", its release as "-pad#9", with a
        // space between entries.
        events_ +=
            (events_.empty() ? "" : " ") + std::string(pressed ? "+" : "-") + device + "#" + std::to_string(number);
        return S_OK;
    }
    std::string Take() {
        // Copying and clearing under one lock means an event recorded meanwhile lands either in
        // this text or in the next, and is not lost.
        std::lock_guard lock(mutex_);
        std::string taken = events_.empty() ? "-" : events_;
        events_.clear();
        return taken;
    }

private:
    std::mutex mutex_;
    std::string events_;
};

struct Step {
    const char16_t* device;
    const char* what;
    sim::HidReport report;
};

void PrintGamepads(IVNInputHIDGamepadPublicNonVirtuals* hid) {
    plat::ComPtr<plat::IVector<IVNInputHIDGamepadInfoPublicNonVirtuals*>> list;
    if (FAILED(hid->get_Gamepads(list.Put()))) return;
    for (uint32_t port = 0; port < 2; ++port) {
        plat::ComPtr<IVNInputHIDGamepadInfoPublicNonVirtuals> info;
        plat::HString name, id;
        int32_t buttons = 0;
        list->GetAt(port, info.Put());
        info->get_DeviceName(name.Put());
        info->get_DeviceId(id.Put());
        info->get_ButtonCount(&buttons);
        // A null id marks an empty port, printed as "-". The text built for a filled port is a
        // temporary that lives until printf returns, so its c_str stays valid for the call.
        std::printf("    port %u: %s\n", port,
                    id.Get() ? (demo::Narrow(name.View()) + " (" + demo::Narrow(id.View()) + ", " +
                                std::to_string(buttons) + " buttons)")
                                   .c_str()
                             : "-");
    }
}

int Run() {
    auto hid = demo::Activate<IVNInputHIDGamepadPublicNonVirtuals>(u"Velnar.Inputs.VNInputHIDGamepad");
    if (!hid) return 1;
    auto source = hid.As<IVNInputSource>();
    EventLog log;
    EventRegistrationToken token{};
    // Makes one delegate per direction. The pressed flag is captured by value, because the
    // parameter is gone once this lambda returns.
    auto handler = [&log](bool pressed) {
        return rt::MakeDelegate<GamepadButtonHandler>(
            [&log, pressed](IVNInputSourcePublicNonVirtuals*, IVNGamepadEventArgsPublicNonVirtuals* args) {
                return log.Record(pressed, args);
            });
    };
    auto turbo =
        rt::Make<rt::Vector<int32_t>>(rt::StoredVector<int32_t>{static_cast<int32_t>(VNGamepadButtons::JOYPAD_X)});
    bool attached = false;
    // The chain stops at the first failure. Attaching comes last, so handlers, event raising and
    // turbo order are set before the source gets its window.
    if (FAILED(hid->add_ButtonPressed(handler(true).Get(), &token)) ||
        FAILED(hid->add_ButtonReleased(handler(false).Get(), &token)) || FAILED(hid->put_RaiseButtonEvents(true)) ||
        FAILED(hid->SetTurboOrder(turbo.Get())) ||
        FAILED(source->AttachWindow(plat::sim::AppWindow().Get(), &attached)))
        return 1;

    // A game pad with ten buttons, a signed stick and a hat; a joystick with eight
    // buttons and an unsigned stick.
    sim::PlugHidDevice(sim::HidGamepad(u"HID\\VID_1209&PID_0001\\pad", u"Demo Pad", 10,
                                       {sim::HidAxis(0x30, -127, 127), sim::HidAxis(0x31, -127, 127), sim::HidHat()}));
    // Kept in a variable, unlike the pad, because its collections are replaced before it is
    // plugged in.
    sim::HidDeviceSetup stick = sim::HidGamepad(u"HID\\VID_1209&PID_0002\\stick", u"Demo Stick", 8,
                                                {sim::HidAxis(0x30, 0, 255), sim::HidAxis(0x31, 0, 255)});
    stick.collections = {{1, 4}};
    sim::PlugHidDevice(stick);
    sim::SettleHid();
    std::printf("  plugged, Gamepads:\n");
    PrintGamepads(hid.Get());

    const char16_t* pad = u"HID\\VID_1209&PID_0001\\pad";
    const char16_t* joy = u"HID\\VID_1209&PID_0002\\stick";
    // In each report the first list holds the pressed buttons and the second the axis values: {9,
    // 1} is button 1, and {1, 0x30, 120} puts axis 0x30 at 120, near the pad's limit of 127. The
    // ranges differ: 0 is centred on the pad, but on the stick, which runs from 0 to 255, it is
    // fully up and 127 is the centre. Button 9 stays down for three frames so that the turbo can
    // be watched over time.
    const Step steps[] = {
        {pad, "pad: button 1 (B), stick right", {{{9, 1}}, {{1, 0x30, 120}}}},
        {joy, "stick: button 2 (A), stick up", {{{9, 2}}, {{1, 0x31, 0}}}},
        {pad, "pad: buttons 1 and 2, hat down-left", {{{9, 1}, {9, 2}}, {{1, 0x30, 0}, {1, 0x39, 5}}}},
        {pad, "pad: button 9 (turbo X)", {{{9, 9}}, {{1, 0x39, 8}}}},
        {pad, "pad: button 9 held", {{{9, 9}}, {}}},
        {pad, "pad: button 9 held", {{{9, 9}}, {}}},
        {joy, "stick: released, centred", {{}, {{1, 0x31, 127}}}},
        {pad, "pad: released", {{}, {}}},
    };
    int frame = 0;
    for (const Step& step : steps) {
        sim::SendHidReport(step.device, step.report);
        sim::SettleHid();
        source->UpdateFrame();
        std::printf("  frame %d  %-38s port 0: %-14s port 1: %-6s events: %s\n", ++frame, step.what,
                    PortButtons(source.Get(), 0).c_str(), PortButtons(source.Get(), 1).c_str(), log.Take().c_str());
    }

    hid->put_SwapPorts(1);
    source->ReapplyMapping();
    std::printf("  ports swapped, Gamepads:\n");
    PrintGamepads(hid.Get());
    sim::SendHidReport(pad, {{{9, 9}}, {}});
    sim::SettleHid();
    // Two frames pass on one report, and the events of both gather in the log until the line below
    // takes them.
    source->UpdateFrame();
    source->UpdateFrame();
    std::printf("  pad holds button 9 on port 1: port 0: %s, port 1: %s; events: %s\n",
                PortButtons(source.Get(), 0).c_str(), PortButtons(source.Get(), 1).c_str(), log.Take().c_str());
    sim::UnplugHidDevice(pad);
    sim::SettleHid();
    source->UpdateFrame();
    std::printf("  pad unplugged: port 1: %s; events: %s; Gamepads:\n", PortButtons(source.Get(), 1).c_str(),
                log.Take().c_str());
    PrintGamepads(hid.Get());

    // Locals are destroyed in reverse order, so the log goes before source and hid do. Detaching
    // and closing here happens while the log still exists.
    source->AttachWindow(nullptr, &attached);
    hid.As<plat::IClosable>()->Close();
    sim::UnplugAllHidDevices();
    sim::SettleHid();
    return 0;
}

// The "pad" part has order 35 too, and std::sort does not promise which of two equal parts runs
// first.
demo::RegisterPart part("hid", 35, &Run);

}  // namespace
