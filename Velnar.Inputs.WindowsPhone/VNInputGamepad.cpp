#include "VNInputGamepad.h"

namespace Velnar::Inputs {

namespace {

template <class V>
uint32_t SizeOf(plat::IVector<V>* vector) {
    uint32_t size = 0;
    if (vector) plat::ThrowIfFailed(vector->get_Size(&size));
    return size;
}

}  // namespace

void VNInputGamepad::OnClose() {
    {
        std::lock_guard lock(StateLock());
        buttonPresets_.clear();
        turboPresets_.clear();
        commandPresets_.clear();
        activeButtons_.clear();
        activeTurbo_.clear();
        activeCommands_.clear();
    }
    VNInputSource::OnClose();
}

// Records the target and rebuilds; no hook runs and no handler is registered.
bool VNInputGamepad::Attach(plat::ICoreWindow* window) {
    SetTargetWindow(window);
    RebuildActiveMaps();
    return true;
}

void VNInputGamepad::Reapply() {
    if (IsAttached()) RebuildActiveMaps();
}

VNGamepadMappingPresets VNInputGamepad::Preset(int player) const {
    std::lock_guard lock(StateLock());
    return player == 0 ? player1Preset_ : player2Preset_;
}

// Stores for either player, attached or not.
void VNInputGamepad::SetPreset(int player, VNGamepadMappingPresets preset) {
    {
        std::lock_guard lock(StateLock());
        (player == 0 ? player1Preset_ : player2Preset_) = preset;
    }
    RebuildActiveMaps();
}

// The preset's map is emptied (made first when the preset has none), then gets
// (keys[i], values[i]) while i is below the key count, read again each step, a later
// pair replacing an earlier one of the same key. A pair that cannot be read ends the
// walk with its failure; values left over fail with E_BOUNDS. Either way the map keeps
// the pairs read and the active maps stay as they were.
template <class M, class V>
void VNInputGamepad::ReplacePreset(std::map<VNGamepadMappingPresets, M>& presets, VNGamepadMappingPresets preset,
                                   plat::IVector<int32_t>* keys, plat::IVector<V>* values) {
    {
        std::lock_guard lock(StateLock());
        presets[preset].clear();
    }
    uint32_t i = 0;
    for (; i < SizeOf(keys); ++i) {
        V value{};
        if (!values) plat::Throw(E_BOUNDS);
        plat::ThrowIfFailed(values->GetAt(i, &value));
        int32_t key = 0;
        plat::ThrowIfFailed(keys->GetAt(i, &key));
        std::lock_guard lock(StateLock());
        presets[preset].insert_or_assign(key, static_cast<typename M::mapped_type>(value));
    }
    if (SizeOf(values) > i) plat::Throw(E_BOUNDS);
    RebuildActiveMaps();
}

// Commands from player 1's preset only; buttons and turbo from player 1's, then player
// 2's, a later pair of the same key replacing an earlier one.
void VNInputGamepad::RebuildActiveMaps() {
    Reset();
    std::lock_guard lock(StateLock());
    activeButtons_.clear();
    activeTurbo_.clear();
    activeCommands_.clear();
    if (auto it = commandPresets_.find(player1Preset_); it != commandPresets_.end()) activeCommands_ = it->second;
    for (VNGamepadMappingPresets preset : {player1Preset_, player2Preset_}) {
        if (auto it = buttonPresets_.find(preset); it != buttonPresets_.end())
            for (const auto& [key, id] : it->second) activeButtons_.insert_or_assign(key, id);
        if (auto it = turboPresets_.find(preset); it != turboPresets_.end())
            for (const auto& [key, id] : it->second) activeTurbo_.insert_or_assign(key, id);
    }
}

}  // namespace Velnar::Inputs
