#pragma once

#include "VNInputSource.h"

#include <map>

namespace Velnar::Inputs {

// Mapping presets for gamepad-style input that the host fills: per preset, key codes to
// button ids, to turbo button ids and to commands, with a preset for each of two
// players. Bound to no device: it writes no input state and raises no command.
class VNInputGamepad final : public rt::Extends<VNInputGamepad, VNInputSource, IVNInputGamepadPublicNonVirtuals> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Inputs.VNInputGamepad";
    using Factory = rt::StaticsFactory<VNInputGamepad, IVNInputGamepadStatics>;

    HRESULT get_Player1Preset(VNGamepadMappingPresets* value) override {
        return Call(value, [&] { return Preset(0); });
    }
    HRESULT put_Player1Preset(VNGamepadMappingPresets value) override {
        return Call([&] { SetPreset(0, value); });
    }
    HRESULT get_Player2Preset(VNGamepadMappingPresets* value) override {
        return Call(value, [&] { return Preset(1); });
    }
    HRESULT put_Player2Preset(VNGamepadMappingPresets value) override {
        return Call([&] { SetPreset(1, value); });
    }
    HRESULT get_ExtraSetting(int32_t* value) override {
        return Call(value, [&] { return extraSetting_.load(std::memory_order_relaxed); });
    }
    HRESULT put_ExtraSetting(int32_t value) override {
        return Call([&] { extraSetting_.store(value, std::memory_order_relaxed); });
    }
    HRESULT SetButtonMapping(VNGamepadMappingPresets preset, plat::IVector<int32_t>* keys,
                             plat::IVector<VNGamepadButtons>* buttons) override {
        return Call([&] { ReplacePreset(buttonPresets_, preset, keys, buttons); });
    }
    HRESULT SetTurboMapping(VNGamepadMappingPresets preset, plat::IVector<int32_t>* keys,
                            plat::IVector<VNGamepadButtons>* buttons) override {
        return Call([&] { ReplacePreset(turboPresets_, preset, keys, buttons); });
    }
    HRESULT SetCommandMapping(VNGamepadMappingPresets preset, plat::IVector<int32_t>* keys,
                              plat::IVector<VNInputCommands>* commands) override {
        return Call([&] { ReplacePreset(commandPresets_, preset, keys, commands); });
    }

    void OnClose() override;

protected:
    bool Attach(plat::ICoreWindow* window) override;
    void Reapply() override;

private:
    using ButtonMap = std::map<int32_t, int32_t>;  // key -> button id
    using CommandMap = std::map<int32_t, VNInputCommands>;

    VNGamepadMappingPresets Preset(int player) const;
    void SetPreset(int player, VNGamepadMappingPresets preset);
    template <class M, class V>
    void ReplacePreset(std::map<VNGamepadMappingPresets, M>& presets, VNGamepadMappingPresets preset,
                       plat::IVector<int32_t>* keys, plat::IVector<V>* values);
    void RebuildActiveMaps();

    // Guarded by StateLock; the host calls the mapping members from one thread at a time.
    std::map<VNGamepadMappingPresets, ButtonMap> buttonPresets_;
    std::map<VNGamepadMappingPresets, ButtonMap> turboPresets_;
    std::map<VNGamepadMappingPresets, CommandMap> commandPresets_;
    // What the players' presets come to; kept for the host, read by nothing here.
    ButtonMap activeButtons_;
    ButtonMap activeTurbo_;
    CommandMap activeCommands_;
    VNGamepadMappingPresets player1Preset_{};
    VNGamepadMappingPresets player2Preset_{};
    std::atomic<int32_t> extraSetting_{0};
};

}  // namespace Velnar::Inputs
