#pragma once

#include "VNInputSource.h"

#include <map>
#include <utility>
#include <vector>

namespace Velnar::Inputs {

using plat::VirtualKey;

// Keys of the application window as input: in gamepad mode (InputMode 0) a key sets a
// button slot of port 0 or 1, holds a turbo slot, sets a raw key slot or raises a
// global command; in command mode (1) it raises the command it maps to. Two players
// each select a preset; the active maps merge them, the first claim of a key winning.
class VNInputKeyboard final : public rt::Extends<VNInputKeyboard, VNInputSource, IVNInputKeyboardPublicNonVirtuals> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Inputs.VNInputKeyboard";
    using Factory = rt::StaticsFactory<VNInputKeyboard, IVNInputKeyboardStatics>;

    VNInputKeyboard();

    HRESULT get_Player1Preset(VNKeyboardMappingPresets* value) override {
        return Call(value, [&] { return Preset(0); });
    }
    HRESULT put_Player1Preset(VNKeyboardMappingPresets value) override {
        return Call([&] { SetPreset(0, value); });
    }
    HRESULT get_Player2Preset(VNKeyboardMappingPresets* value) override {
        return Call(value, [&] { return Preset(1); });
    }
    HRESULT put_Player2Preset(VNKeyboardMappingPresets value) override {
        return Call([&] { SetPreset(1, value); });
    }
    HRESULT get_RawKeyMode(bool* value) override {
        return Call(value, [&] { return rawKeyMode_.load(std::memory_order_relaxed); });
    }
    HRESULT put_RawKeyMode(bool value) override {
        return Call([&] { rawKeyMode_.store(value, std::memory_order_relaxed); });
    }
    HRESULT SetButtonMapping(VNKeyboardMappingPresets preset, plat::IVector<VirtualKey>* keys,
                             plat::IVector<VNGamepadButtons>* buttons) override {
        return Call([&] { ReplacePreset(buttonPresets_, preset, ReadPairs(keys, buttons, false), &IsButtonId); });
    }
    HRESULT SetTurboMapping(VNKeyboardMappingPresets preset, plat::IVector<VirtualKey>* keys,
                            plat::IVector<VNGamepadButtons>* buttons) override {
        return Call([&] { ReplacePreset(turboPresets_, preset, ReadPairs(keys, buttons, true), &IsButtonId); });
    }
    HRESULT SetCommandMapping(VNKeyboardMappingPresets preset, plat::IVector<VirtualKey>* keys,
                              plat::IVector<VNInputCommands>* commands) override {
        return Call([&] { ReplacePreset(commandPresets_, preset, ReadPairs(keys, commands, false), &AnyCommand); });
    }
    HRESULT SetRawKeyMap(plat::IMap<VNKeyboardKeys, VirtualKey>* map) override {
        return Call([&] { ReplaceRawKeyMap(map); });
    }

    void OnClose() override;

protected:
    bool Attach(plat::ICoreWindow* window) override;
    void Reapply() override;
    void OnAttaching(plat::ICoreWindow* window) override;
    void OnAttached() override;

private:
    // Pairs read from a host's vectors, and the failure that ended the reading (S_OK
    // when all were read).
    template <class V>
    struct ReadResult {
        std::vector<std::pair<VirtualKey, V>> pairs;
        HRESULT failure = S_OK;
    };

    using ButtonMap = std::map<VirtualKey, int32_t>;  // key -> button id or slot
    using CommandMap = std::map<VirtualKey, VNInputCommands>;

    static bool IsButtonId(VNGamepadButtons id) {
        return static_cast<int32_t>(id) >= 0 && static_cast<int32_t>(id) < Engine::kButtonSlotsPerPort;
    }
    static bool AnyCommand(VNInputCommands) { return true; }

    VNKeyboardMappingPresets Preset(int player) const;
    void SetPreset(int player, VNKeyboardMappingPresets preset);
    void BuildDefaultPresets();
    void RebuildActiveMaps();
    void ClaimKeys(const std::map<VNKeyboardMappingPresets, ButtonMap>& presets, VNKeyboardMappingPresets preset,
                   int32_t player, ButtonMap& active);

    template <class V>
    static ReadResult<V> ReadPairs(plat::IVector<VirtualKey>* keys, plat::IVector<V>* values, bool shorterLength);
    template <class M, class V>
    void ReplacePreset(std::map<VNKeyboardMappingPresets, M>& presets, VNKeyboardMappingPresets preset,
                       const ReadResult<V>& read, bool (*valid)(V));
    void ReplaceRawKeyMap(plat::IMap<VNKeyboardKeys, VirtualKey>* map);

    // Removes the key handlers' registrations on window, in token order; a failure ends
    // the removal and is thrown, unless quiet (Close), which goes on past it.
    void RemoveKeyHandlers(plat::ICoreWindow* window, bool quiet);
    void AddKeyHandler(plat::ICoreWindow* window,
                       HRESULT (plat::ICoreWindow::*add)(plat::KeyEventHandler*, EventRegistrationToken*),
                       void (VNInputKeyboard::*handler)(plat::ICoreWindow*, plat::IKeyEventArgs*),
                       EventRegistrationToken& token);
    void OnGamepadKeyDown(plat::ICoreWindow* sender, plat::IKeyEventArgs* args);
    void OnGamepadKeyUp(plat::ICoreWindow* sender, plat::IKeyEventArgs* args);
    void OnCommandKeyDown(plat::ICoreWindow* sender, plat::IKeyEventArgs* args);
    void OnCommandKeyUp(plat::ICoreWindow* sender, plat::IKeyEventArgs* args);

    // The maps are guarded by StateLock; the host's vectors are read before it is taken.
    std::atomic<bool> rawKeyMode_{false};
    ButtonMap activeButtons_;  // key -> slot (player x 20 + id)
    ButtonMap activeTurbo_;    // key -> slot
    CommandMap activeCommands_;
    std::map<VNKeyboardMappingPresets, ButtonMap> buttonPresets_;
    std::map<VNKeyboardMappingPresets, ButtonMap> turboPresets_;
    std::map<VNKeyboardMappingPresets, CommandMap> commandPresets_;
    ButtonMap rawKeyMap_;  // key -> raw key slot
    CommandMap globalCommandKeys_;
    EventRegistrationToken gamepadKeyDownToken_{};
    EventRegistrationToken gamepadKeyUpToken_{};
    EventRegistrationToken commandKeyDownToken_{};
    EventRegistrationToken commandKeyUpToken_{};
    VNKeyboardMappingPresets player1Preset_ = VNKeyboardMappingPresets::Letters;
    VNKeyboardMappingPresets player2Preset_ = VNKeyboardMappingPresets::Arrows;
};

}  // namespace Velnar::Inputs
