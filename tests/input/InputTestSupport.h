// A keyboard reached the way a host reaches it: activated by name, attached to the
// simulated application window, its commands collected as they are raised on the UI
// thread.
#pragma once

#include <TestSupport.h>
#include <Velnar/Inputs/InputInterfaces.h>

#include <platform/sim/Sim.h>
#include <platform/sim/Window.h>
#include <runtime/Collections.h>
#include <runtime/Events.h>

#include <functional>
#include <mutex>
#include <vector>

namespace test {

using namespace Velnar::Engine;
using namespace Velnar::Inputs;
using plat::VirtualKey;
using VK = plat::VirtualKey;
using GB = VNGamepadButtons;
using IC = VNInputCommands;
using Presets = VNKeyboardMappingPresets;

template <class T>
ComPtr<plat::IVector<T>> VectorOf(std::initializer_list<T> items) {
    // Copies the list, as the storage behind an initializer list does not outlive the call.
    return rt::Make<rt::Vector<T>>(rt::StoredVector<T>(items));
}

inline ComPtr<plat::IMap<VNKeyboardKeys, VK>> RawKeyMapOf(std::initializer_list<std::pair<VNKeyboardKeys, VK>> pairs) {
    auto map = rt::Make<rt::Map<VNKeyboardKeys, VK>>();
    // Insert replaces an existing key, so a slot listed twice keeps its last virtual key; the
    // replaced flag is not checked.
    for (auto [slot, key] : pairs) {
        bool replaced = false;
        EXPECT_EQ(map->Insert(slot, key, &replaced), S_OK);
    }
    return map;
}

// Slot(1, JOYPAD_B) is 1 * 20 + 0 = 20. The id is not checked, so one of 20 or more would fall
// into the next port's slots.
constexpr int32_t Slot(int32_t port, GB id) { return port * kButtonSlotsPerPort + static_cast<int32_t>(id); }

struct RaisedCommand {
    // Holds a reference, so the keyboard and the arguments outlive the raise, until the record is
    // taken and dropped or the fixture goes.
    ComPtr<IVNInputSource> sender;
    ComPtr<IVNInputEventArgsPublicNonVirtuals> args;
    IC command;
};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        keyboard = Activate<IVNInputKeyboardPublicNonVirtuals>(u"Velnar.Inputs.VNInputKeyboard");
        ASSERT_TRUE(keyboard);
        source = keyboard.As<IVNInputSource>();
        base = keyboard.As<IVNInputSourcePublicNonVirtuals>();
        auto handler = rt::MakeDelegate<CommandRaisedHandler>(
            [this](IVNInputSource* sender, IVNInputEventArgsPublicNonVirtuals* args) -> HRESULT {
                IC command{};
                if (HRESULT hr = args->get_Command(&command); FAILED(hr)) return hr;
                // Copied under the lock and called after it is released. The function may then
                // call OnCommand or the Take methods, which lock the same non-recursive mutex, and
                // replacing it meanwhile does not destroy the copy that is running.
                std::function<HRESULT(IC)> then;
                {
                    std::lock_guard lock(mutex_);
                    // Recorded before the test's function runs, so a command is listed even when
                    // that function fails.
                    raised_.push_back({sender, args, command});
                    then = onCommand_;
                }
                return then ? then(command) : S_OK;
            });
        // Registered before the window is attached, so no command can be missed, and ahead of the
        // handlers a test adds, which therefore run after this one.
        ASSERT_EQ(source->add_CommandRaised(handler.Get(), &token_), S_OK);
        Attach();
    }
    void TearDown() override {
        // Faults go first, so that one set by a test cannot disturb the detach and close below.
        // Their results are ignored because a test may have closed the keyboard already.
        plat::sim::ClearFaults();
        if (!keyboard) return;
        bool attached = false;
        source->AttachWindow(nullptr, &attached);
        keyboard.As<plat::IClosable>()->Close();
    }

    void Attach() {
        bool attached = false;
        ASSERT_EQ(source->AttachWindow(plat::sim::AppWindow().Get(), &attached), S_OK);
        // S_OK alone does not prove that the keyboard is attached, so the flag is checked too.
        ASSERT_TRUE(attached);
    }
    // Sets InputMode and registers that mode's handlers.
    void SetMode(int32_t mode) {
        ASSERT_EQ(source->put_InputMode(mode), S_OK);
        ASSERT_EQ(source->ReapplyMapping(), S_OK);
    }
    void SetPresets(Presets player1, Presets player2) {
        ASSERT_EQ(keyboard->put_Player1Preset(player1), S_OK);
        ASSERT_EQ(keyboard->put_Player2Preset(player2), S_OK);
    }

    int16_t Query(int32_t port, int32_t device, int32_t index, int32_t id) {
        // Starts at -1, so a successful call that writes nothing does not read as released.
        int16_t state = -1;
        EXPECT_EQ(source->GetInputState(port, device, index, id, &state), S_OK);
        return state;
    }
    // Undoes Slot: flat slot 27 becomes 27 / 20 = port 1 and 27 % 20 = id 7.
    int16_t Button(int32_t slot) { return Query(slot / kButtonSlotsPerPort, 1, 0, slot % kButtonSlotsPerPort); }
    int16_t RawKey(int32_t slot) { return Query(0, kDeviceRawKeys, 0, slot); }
    // The flat slots of both ports that read pressed.
    std::vector<int32_t> PressedSlots() {
        // Slots come in ascending order across both ports, so results can be compared with literal
        // lists such as {0, 8}.
        std::vector<int32_t> pressed;
        for (int32_t slot = 0; slot < kPorts * kButtonSlotsPerPort; ++slot)
            if (Button(slot)) pressed.push_back(slot);
        return pressed;
    }
    void Frame() { ASSERT_EQ(source->UpdateFrame(), S_OK); }

    std::vector<RaisedCommand> TakeRaised() {
        std::lock_guard lock(mutex_);
        return std::exchange(raised_, {});
    }
    std::vector<IC> TakeCommands() {
        std::vector<IC> commands;
        // Empties the same list as TakeRaised, so a test needing senders or arguments must call
        // that one instead.
        for (auto& r : TakeRaised()) commands.push_back(r.command);
        return commands;
    }
    // Runs in the CommandRaised handler on the UI thread; its code is the handler's.
    void OnCommand(std::function<HRESULT(IC)> f) {
        std::lock_guard lock(mutex_);
        // Null removes the function, and the handler then returns S_OK. A raise already under way
        // keeps the copy it took.
        onCommand_ = std::move(f);
    }

    ComPtr<IVNInputKeyboardPublicNonVirtuals> keyboard;
    ComPtr<IVNInputSource> source;
    ComPtr<IVNInputSourcePublicNonVirtuals> base;

private:
    // Guards raised_ and onCommand_, which the UI thread uses in the handler while the test's
    // thread sets or takes them.
    std::mutex mutex_;
    std::vector<RaisedCommand> raised_;
    std::function<HRESULT(IC)> onCommand_;
    EventRegistrationToken token_{};
};

}  // namespace test
