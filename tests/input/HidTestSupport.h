// HID devices of the simulated platform, reached through the platform's statics as a
// component reaches them, and the HID gamepad source reached by name and driven through
// plugged devices and their reports.
#pragma once

#include "InputTestSupport.h"

#include <platform/DeviceEnumeration.h>
#include <platform/Hid.h>
#include <platform/sim/Hid.h>

#include <map>
#include <string>
#include <thread>

namespace test {

using plat::sim::HidDeviceSetup;
using plat::sim::HidNumeric;
using plat::sim::HidReport;
using plat::sim::HidUsage;
using plat::sim::HidValue;

// Page 9 is the HID button page and 0x0C the consumer page, so the same usage number under the two
// pages names two different controls.
constexpr uint16_t kButtonPage = 9;
constexpr uint16_t kConsumerPage = 0x0C;
constexpr HidUsage Button(uint16_t usage) { return {kButtonPage, usage}; }
// Page 1 is the HID generic desktop page, where usage 0x30 is the X axis, 0x31 the Y axis and 0x39
// the hat switch.
constexpr HidValue X(int64_t v) { return {1, 0x30, v}; }
constexpr HidValue Y(int64_t v) { return {1, 0x31, v}; }
constexpr HidValue Hat(int64_t v) { return {1, 0x39, v}; }

template <class I>
ComPtr<I> PlatformStatics(std::u16string_view className) {
    // A failed lookup is recorded as a non-fatal failure and the pointer is still returned, so a
    // caller must check it for null before use.
    ComPtr<I> statics;
    EXPECT_EQ(GetFactory<I>(className, statics), S_OK) << Narrow(className);
    return statics;
}

inline std::u16string Text(HSTRING s) { return std::u16string(plat::View(s)); }

// One ButtonPressed or ButtonReleased as a handler saw it.
struct ButtonEvent {
    bool pressed;
    std::u16string deviceId;
    int32_t number;
    bool operator==(const ButtonEvent&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of ButtonEvent. A failed comparison then prints text such as "pressed pad #3" and not raw bytes.
inline std::ostream& operator<<(std::ostream& os, const ButtonEvent& e) {
    return os << (e.pressed ? "pressed " : "released ") << Narrow(e.deviceId) << " #" << e.number;
}

struct GamepadEntry {
    std::u16string deviceName;
    std::u16string deviceId;
    int32_t buttonCount;
    // Tells whether the name came back as a null HSTRING, which the copied text in deviceName
    // cannot show.
    bool nameIsNull;
    bool operator==(const GamepadEntry&) const = default;
};

class HidGamepadTest : public ::testing::Test {
protected:
    void SetUp() override { MakeSource(); }
    // A new source whose events this fixture records.
    void MakeSource() {
        // Replaces hid and source without closing the earlier source or clearing what was
        // recorded. The ASSERTs end only this method, so a test that calls it again goes on after
        // a failure unless it checks for one.
        hid = Activate<IVNInputHIDGamepadPublicNonVirtuals>(u"Velnar.Inputs.VNInputHIDGamepad");
        ASSERT_TRUE(hid);
        source = hid.As<IVNInputSource>();
        // Builds one delegate per direction: both copy the id and number out of the event
        // arguments, and the captured flag is what tells a press from a release. The lock is taken
        // only for the push, after the calls on the arguments.
        auto record = [this](bool pressed) {
            return rt::MakeDelegate<GamepadButtonHandler>(
                [this, pressed](IVNInputSourcePublicNonVirtuals*, IVNGamepadEventArgsPublicNonVirtuals* args) {
                    plat::HString id;
                    int32_t number = 0;
                    plat::ThrowIfFailed(args->get_DeviceId(id.Put()));
                    plat::ThrowIfFailed(args->get_ButtonNumber(&number));
                    std::lock_guard lock(mutex_);
                    events_.push_back({pressed, std::u16string(id.View()), number});
                });
        };
        // Each registration overwrites the token, as no handler is removed one by one. The
        // delegates hold the fixture by raw pointer, so a source must stop raising before the
        // fixture is destroyed.
        EventRegistrationToken token{};
        ASSERT_EQ(hid->add_ButtonPressed(record(true).Get(), &token), S_OK);
        ASSERT_EQ(hid->add_ButtonReleased(record(false).Get(), &token), S_OK);
        auto changed =
            rt::MakeDelegate<GamepadsChangedHandler>([this](IVNInputSourcePublicNonVirtuals*, IInspectable* args) {
                ComPtr<IInspectable> made(args);
                plat::HString id;
                // Stays "?" when the argument is neither a device information nor an update, so an
                // unexpected argument shows up in TakeChanges and is not lost.
                std::u16string change = u"?";
                if (auto info = made.TryAs<plat::IDeviceInformation>()) {
                    plat::ThrowIfFailed(info->get_Id(id.Put()));
                    change = u"+" + Text(id.Get());
                } else if (auto update = made.TryAs<plat::IDeviceInformationUpdate>()) {
                    plat::ThrowIfFailed(update->get_Id(id.Put()));
                    change = u"-" + Text(id.Get());
                }
                std::lock_guard lock(mutex_);
                changes_.push_back(change);
            });
        ASSERT_EQ(hid->add_GamepadsChanged(changed.Get(), &token), S_OK);
    }
    void TearDown() override {
        // hid is null when activation failed, and source was then never set. The results of
        // detaching and closing are ignored so that the rest of the cleanup runs whatever state
        // the test left the source in.
        if (hid) {
            bool attached = false;
            source->AttachWindow(nullptr, &attached);
            hid.As<plat::IClosable>()->Close();
        }
        // The report gate, held opens, plugged devices and faults belong to the simulator and not
        // to this fixture, so they would carry over into the next test if they were not reset
        // here.
        plat::sim::SetHidReportGate(nullptr);
        plat::sim::HoldHidOpens(false);
        plat::sim::UnplugAllHidDevices();
        plat::sim::SettleHid();
        plat::sim::ClearFaults();
    }

    void Attach() {
        // The flag starts at the opposite of the expected outcome here and in Detach, but only the
        // HRESULT is checked.
        bool attached = false;
        ASSERT_EQ(source->AttachWindow(plat::sim::AppWindow().Get(), &attached), S_OK);
        plat::sim::SettleHid();
    }
    void Detach() {
        bool attached = true;
        ASSERT_EQ(source->AttachWindow(nullptr, &attached), S_OK);
        plat::sim::SettleHid();
    }
    void Plug(const HidDeviceSetup& setup) {
        ASSERT_EQ(plat::sim::PlugHidDevice(setup), S_OK) << Narrow(setup.id);
        plat::sim::SettleHid();
    }
    void Unplug(std::u16string_view id) {
        ASSERT_EQ(plat::sim::UnplugHidDevice(id), S_OK) << Narrow(id);
        plat::sim::SettleHid();
    }
    // A report, handled, then a frame.
    void Report(std::u16string_view id, std::vector<HidUsage> active, std::vector<HidValue> values = {}) {
        // The order matters: the report has to be handled before the frame runs, or the frame
        // would work on the state before it. Each call also advances the source by one frame,
        // which counts in tests that follow frame by frame.
        ASSERT_EQ(plat::sim::SendHidReport(id, {std::move(active), std::move(values)}), S_OK) << Narrow(id);
        plat::sim::SettleHid();
        Frame();
    }
    void Frame() { ASSERT_EQ(source->UpdateFrame(), S_OK); }

    int16_t Query(int32_t port, int32_t id) {
        // Starts at -1, which is neither pressed nor released, so a call that succeeds without
        // writing its result does not pass for a released button.
        int16_t state = -1;
        EXPECT_EQ(source->GetInputState(port, 1, 0, id, &state), S_OK);
        return state;
    }
    // The button ids of a port that read pressed.
    std::vector<int32_t> Pressed(int32_t port) {
        // Ids are relative to the port and come in ascending order, so tests can compare with a
        // literal list. They are not the flat slots that KeyboardTest::PressedSlots returns.
        std::vector<int32_t> ids;
        for (int32_t id = 0; id < kButtonSlotsPerPort; ++id)
            if (Query(port, id)) ids.push_back(id);
        return ids;
    }
    std::vector<GamepadEntry> Gamepads() {
        ComPtr<plat::IVector<IVNInputHIDGamepadInfoPublicNonVirtuals*>> list;
        EXPECT_EQ(hid->get_Gamepads(list.Put()), S_OK);
        std::vector<GamepadEntry> entries;
        uint32_t size = 0;
        // A null list and an empty one both come back as no entries; a failed get_Gamepads has
        // already been recorded above.
        if (!list || FAILED(list->get_Size(&size))) return entries;
        for (uint32_t i = 0; i < size; ++i) {
            ComPtr<IVNInputHIDGamepadInfoPublicNonVirtuals> info;
            EXPECT_EQ(list->GetAt(i, info.Put()), S_OK);
            plat::HString name, id;
            int32_t count = -1;
            EXPECT_EQ(info->get_DeviceName(name.Put()), S_OK);
            EXPECT_EQ(info->get_DeviceId(id.Put()), S_OK);
            EXPECT_EQ(info->get_ButtonCount(&count), S_OK);
            entries.push_back({Text(name.Get()), Text(id.Get()), count, name.Get() == nullptr});
        }
        return entries;
    }
    void SetOrder(HRESULT (IVNInputHIDGamepadPublicNonVirtuals::*set)(plat::IVector<int32_t>*),
                  std::initializer_list<int32_t> order) {
        // The member pointer picks which order setter is called, so one helper serves every setter
        // with this signature. The vector is a temporary released at the end of the statement, and
        // a callee that keeps it needs its own reference.
        ASSERT_EQ((hid.Get()->*set)(VectorOf<int32_t>(order).Get()), S_OK);
    }
    void Map(std::u16string_view id, std::initializer_list<int32_t> numbers) {
        ASSERT_EQ(hid->SetDeviceMapping(plat::HString(id).Get(), VectorOf<int32_t>(numbers).Get()), S_OK);
    }
    void Swap(int32_t value) {
        // The new value is followed by ReapplyMapping, so the queries after Swap run against a
        // mapping built with it.
        ASSERT_EQ(hid->put_SwapPorts(value), S_OK);
        ASSERT_EQ(source->ReapplyMapping(), S_OK);
    }
    void RaiseEvents(bool on) { ASSERT_EQ(hid->put_RaiseButtonEvents(on), S_OK); }

    std::vector<ButtonEvent> TakeEvents() {
        std::lock_guard lock(mutex_);
        // Hands over the events and leaves the list empty, so each call returns just what was
        // recorded since the one before. TakeChanges works the same way.
        return std::exchange(events_, {});
    }
    // "+id" for each set-up, "-id" for each removal.
    std::vector<std::u16string> TakeChanges() {
        std::lock_guard lock(mutex_);
        return std::exchange(changes_, {});
    }

    // Two interfaces of the same object: hid has the gamepad members, source the ones shared by
    // the input sources.
    ComPtr<IVNInputHIDGamepadPublicNonVirtuals> hid;
    ComPtr<IVNInputSource> source;

private:
    // Guards both lists, since handlers may run on another thread than the test that takes the
    // results.
    std::mutex mutex_;
    std::vector<ButtonEvent> events_;
    std::vector<std::u16string> changes_;
};

}  // namespace test
