#include "VNInputKeyboard.h"

#include <algorithm>
#include <array>

namespace Velnar::Inputs {

namespace {

using VK = VirtualKey;
using GB = VNGamepadButtons;
using IC = VNInputCommands;
using Presets = VNKeyboardMappingPresets;

// Active in both modes; in gamepad mode they come before every preset.
constexpr std::pair<VK, IC> kGlobalCommandKeys[] = {
    {VK::Escape, IC::Home}, {VK::F1, IC::Browse}, {VK::F2, IC::Pause}, {VK::F3, IC::QuickSave}, {VK::F4, IC::QuickLoad},
};

// A built-in preset: eight button keys, whose commands are those of the same keys, and
// two turbo keys; every preset also has the commands of kPageKeys.
struct ButtonKey {
    VK key;
    GB button;
    IC command;
};
struct TurboKey {
    VK key;
    GB button;
};
struct BuiltInPreset {
    Presets preset;
    std::array<ButtonKey, 8> buttons;
    std::array<TurboKey, 2> turbo;
};

constexpr BuiltInPreset kBuiltInPresets[] = {
    {Presets::Letters,
     {{{VK::W, GB::JOYPAD_UP, IC::Up},
       {VK::S, GB::JOYPAD_DOWN, IC::Down},
       {VK::A, GB::JOYPAD_LEFT, IC::Left},
       {VK::D, GB::JOYPAD_RIGHT, IC::Right},
       {VK::G, GB::JOYPAD_SELECT, IC::Back},
       {VK::H, GB::JOYPAD_START, IC::Start},
       {VK::J, GB::JOYPAD_B, IC::B},
       {VK::K, GB::JOYPAD_A, IC::A}}},
     {{{VK::U, GB::JOYPAD_B}, {VK::I, GB::JOYPAD_A}}}},
    {Presets::Arrows,
     {{{VK::Up, GB::JOYPAD_UP, IC::Up},
       {VK::Down, GB::JOYPAD_DOWN, IC::Down},
       {VK::Left, GB::JOYPAD_LEFT, IC::Left},
       {VK::Right, GB::JOYPAD_RIGHT, IC::Right},
       {VK::Number5, GB::JOYPAD_SELECT, IC::Back},
       {VK::Number1, GB::JOYPAD_START, IC::Start},
       {VK::Z, GB::JOYPAD_B, IC::B},
       {VK::X, GB::JOYPAD_A, IC::A}}},
     {{{VK::A, GB::JOYPAD_B}, {VK::S, GB::JOYPAD_A}}}},
    {Presets::NumberPad,
     {{{VK::Up, GB::JOYPAD_UP, IC::Up},
       {VK::Down, GB::JOYPAD_DOWN, IC::Down},
       {VK::Left, GB::JOYPAD_LEFT, IC::Left},
       {VK::Right, GB::JOYPAD_RIGHT, IC::Right},
       {VK::Subtract, GB::JOYPAD_SELECT, IC::Back},
       {VK::Add, GB::JOYPAD_START, IC::Start},
       {VK::NumberPad1, GB::JOYPAD_B, IC::B},
       {VK::NumberPad2, GB::JOYPAD_A, IC::A}}},
     {{{VK::NumberPad4, GB::JOYPAD_B}, {VK::NumberPad5, GB::JOYPAD_A}}}},
};

constexpr std::pair<VK, IC> kPageKeys[] = {{VK::PageUp, IC::LB}, {VK::PageDown, IC::RB}};

template <class V>
std::pair<VK, V> ReadPair(plat::IVector<VK>* keys, plat::IVector<V>* values, uint32_t i) {
    V value{};
    if (!values) plat::Throw(E_BOUNDS);  // a null vector is an empty one
    plat::ThrowIfFailed(values->GetAt(i, &value));
    VK key{};
    plat::ThrowIfFailed(keys->GetAt(i, &key));
    return {key, value};
}

template <class V>
uint32_t SizeOf(plat::IVector<V>* vector) {
    uint32_t size = 0;
    if (vector) plat::ThrowIfFailed(vector->get_Size(&size));
    return size;
}

struct KeyEvent {
    VK key;
    plat::PhysicalKeyStatus status;
};

KeyEvent ReadKeyEvent(plat::IKeyEventArgs* args) {
    if (!args) plat::Throw(E_POINTER);
    KeyEvent e{};
    plat::ThrowIfFailed(args->get_VirtualKey(&e.key));
    plat::ThrowIfFailed(args->get_KeyStatus(&e.status));
    return e;
}

void MarkHandled(plat::IKeyEventArgs* args) { plat::ThrowIfFailed(args->put_Handled(true)); }

}  // namespace

VNInputKeyboard::VNInputKeyboard() {
    for (const auto& [key, command] : kGlobalCommandKeys) globalCommandKeys_.emplace(key, command);
    BuildDefaultPresets();
    RebuildActiveMaps();
}

void VNInputKeyboard::OnClose() {
    if (auto window = TargetWindow()) RemoveKeyHandlers(window.Get(), true);
    {
        // Handlers already under way check the closed flag under this lock.
        std::lock_guard lock(StateLock());
        activeButtons_.clear();
        activeTurbo_.clear();
        activeCommands_.clear();
        buttonPresets_.clear();
        turboPresets_.clear();
        commandPresets_.clear();
        rawKeyMap_.clear();
        globalCommandKeys_.clear();
    }
    VNInputSource::OnClose();
}

VNKeyboardMappingPresets VNInputKeyboard::Preset(int player) const {
    std::lock_guard lock(StateLock());
    return player == 0 ? player1Preset_ : player2Preset_;
}

void VNInputKeyboard::SetPreset(int player, VNKeyboardMappingPresets preset) {
    {
        std::lock_guard lock(StateLock());
        (player == 0 ? player1Preset_ : player2Preset_) = preset;
    }
    RebuildActiveMaps();
}

void VNInputKeyboard::BuildDefaultPresets() {
    for (const BuiltInPreset& p : kBuiltInPresets) {
        ReadResult<GB> buttons, turbo;
        ReadResult<IC> commands;
        for (const ButtonKey& k : p.buttons) {
            buttons.pairs.emplace_back(k.key, k.button);
            commands.pairs.emplace_back(k.key, k.command);
        }
        for (const TurboKey& k : p.turbo) turbo.pairs.emplace_back(k.key, k.button);
        commands.pairs.insert(commands.pairs.end(), std::begin(kPageKeys), std::end(kPageKeys));
        ReplacePreset(buttonPresets_, p.preset, buttons, &IsButtonId);
        ReplacePreset(turboPresets_, p.preset, turbo, &IsButtonId);
        ReplacePreset(commandPresets_, p.preset, commands, &AnyCommand);
    }
}

// Resets the whole input state, then merges the players' presets: the first claim of a
// key wins, in the order player 1 buttons, player 1 turbo, player 2 buttons, player 2
// turbo. Only player 1's command keys are used.
void VNInputKeyboard::RebuildActiveMaps() {
    Reset();
    std::lock_guard lock(StateLock());
    activeButtons_.clear();
    activeTurbo_.clear();
    activeCommands_.clear();
    if (auto it = commandPresets_.find(player1Preset_); it != commandPresets_.end()) activeCommands_ = it->second;
    const Presets players[] = {player1Preset_, player2Preset_};
    for (int32_t player = 0; player < Engine::kPorts; ++player) {
        ClaimKeys(buttonPresets_, players[player], player, activeButtons_);
        ClaimKeys(turboPresets_, players[player], player, activeTurbo_);
    }
}

void VNInputKeyboard::ClaimKeys(const std::map<Presets, ButtonMap>& presets, Presets preset, int32_t player,
                                ButtonMap& active) {
    auto it = presets.find(preset);
    if (it == presets.end()) return;
    for (const auto& [key, id] : it->second)
        if (!activeButtons_.contains(key) && !activeTurbo_.contains(key))
            active.emplace(key, id + Engine::kButtonSlotsPerPort * player);
}

// Reads values[i], then keys[i], while i is below the key count (read again each
// step), or below the shorter count read once up front.
template <class V>
VNInputKeyboard::ReadResult<V> VNInputKeyboard::ReadPairs(plat::IVector<VK>* keys, plat::IVector<V>* values,
                                                          bool shorterLength) {
    ReadResult<V> read;
    read.failure = rt::Guard([&] {
        if (shorterLength) {
            const uint32_t n = std::min(SizeOf(keys), SizeOf(values));
            for (uint32_t i = 0; i < n; ++i) read.pairs.push_back(ReadPair(keys, values, i));
        } else {
            for (uint32_t i = 0; i < SizeOf(keys); ++i) read.pairs.push_back(ReadPair(keys, values, i));
        }
    });
    return read;
}

// A value outside its range refuses the whole call, the preset untouched. Otherwise the
// preset gets the pairs read; a failed read is then thrown, the active maps left as
// they were until the next rebuild.
template <class M, class V>
void VNInputKeyboard::ReplacePreset(std::map<Presets, M>& presets, Presets preset, const ReadResult<V>& read,
                                    bool (*valid)(V)) {
    for (const auto& pair : read.pairs)
        if (!valid(pair.second)) plat::Throw(E_INVALIDARG);
    {
        std::lock_guard lock(StateLock());
        M& map = presets[preset];
        map.clear();
        for (const auto& [key, value] : read.pairs)
            map.insert_or_assign(key, static_cast<typename M::mapped_type>(value));
    }
    plat::ThrowIfFailed(read.failure);
    RebuildActiveMaps();
}

void VNInputKeyboard::ReplaceRawKeyMap(plat::IMap<VNKeyboardKeys, VK>* map) {
    using Pair = plat::IKeyValuePair<VNKeyboardKeys, VK>;
    std::vector<std::pair<VK, int32_t>> pairs;  // virtual key -> raw key slot, in iteration order
    const HRESULT failure = rt::Guard([&] {
        if (!map) return;
        ComPtr<plat::IIterator<Pair*>> it;
        plat::ThrowIfFailed(ComPtr<plat::IMap<VNKeyboardKeys, VK>>(map).As<plat::IIterable<Pair*>>()->First(it.Put()));
        bool has = false;
        plat::ThrowIfFailed(it->get_HasCurrent(&has));
        while (has) {
            ComPtr<Pair> pair;
            plat::ThrowIfFailed(it->get_Current(pair.Put()));
            VNKeyboardKeys slot{};
            VK key{};
            plat::ThrowIfFailed(pair->get_Key(&slot));
            plat::ThrowIfFailed(pair->get_Value(&key));
            pairs.emplace_back(key, static_cast<int32_t>(slot));
            plat::ThrowIfFailed(it->MoveNext(&has));
        }
    });
    for (const auto& pair : pairs)
        if (!IsRawKeySlot(pair.second)) plat::Throw(E_INVALIDARG);
    {
        std::lock_guard lock(StateLock());
        rawKeyMap_.clear();
        for (const auto& [key, slot] : pairs) rawKeyMap_.insert_or_assign(key, slot);
    }
    plat::ThrowIfFailed(failure);
}

// Neither zeroes the frame counter nor rebuilds the maps.
bool VNInputKeyboard::Attach(plat::ICoreWindow* window) {
    OnAttaching(window);
    SetTargetWindow(window);
    OnAttached();
    return true;
}

// The maps are rebuilt and the handlers of the current InputMode registered afresh.
void VNInputKeyboard::Reapply() {
    auto window = TargetWindow();
    if (!window) return;
    RebuildActiveMaps();
    OnAttaching(window.Get());
    OnAttached();
}

void VNInputKeyboard::OnAttaching(plat::ICoreWindow*) {
    if (auto window = TargetWindow()) RemoveKeyHandlers(window.Get(), false);
}

void VNInputKeyboard::OnAttached() {
    auto window = TargetWindow();
    if (!window) return;
    switch (InputMode()) {
        case 0:
            AddKeyHandler(window.Get(), &plat::ICoreWindow::add_KeyDown, &VNInputKeyboard::OnGamepadKeyDown,
                          gamepadKeyDownToken_);
            AddKeyHandler(window.Get(), &plat::ICoreWindow::add_KeyUp, &VNInputKeyboard::OnGamepadKeyUp,
                          gamepadKeyUpToken_);
            break;
        case 1:
            AddKeyHandler(window.Get(), &plat::ICoreWindow::add_KeyDown, &VNInputKeyboard::OnCommandKeyDown,
                          commandKeyDownToken_);
            AddKeyHandler(window.Get(), &plat::ICoreWindow::add_KeyUp, &VNInputKeyboard::OnCommandKeyUp,
                          commandKeyUpToken_);
            break;
        default: break;
    }
}

void VNInputKeyboard::AddKeyHandler(plat::ICoreWindow* window,
                                    HRESULT (plat::ICoreWindow::*add)(plat::KeyEventHandler*, EventRegistrationToken*),
                                    void (VNInputKeyboard::*handler)(plat::ICoreWindow*, plat::IKeyEventArgs*),
                                    EventRegistrationToken& token) {
    EventRegistrationToken added{};
    plat::ThrowIfFailed((window->*add)(rt::WeakHandler<plat::KeyEventHandler>(this, handler).Get(), &added));
    token = added;
}

void VNInputKeyboard::RemoveKeyHandlers(plat::ICoreWindow* window, bool quiet) {
    using Remove = HRESULT (plat::ICoreWindow::*)(EventRegistrationToken);
    const std::pair<EventRegistrationToken*, Remove> registrations[] = {
        {&gamepadKeyDownToken_, &plat::ICoreWindow::remove_KeyDown},
        {&gamepadKeyUpToken_, &plat::ICoreWindow::remove_KeyUp},
        {&commandKeyDownToken_, &plat::ICoreWindow::remove_KeyDown},
        {&commandKeyUpToken_, &plat::ICoreWindow::remove_KeyUp},
    };
    for (const auto& [token, remove] : registrations) {
        if (token->value == 0) continue;
        HRESULT hr = (window->*remove)(*token);
        if (FAILED(hr) && !quiet) plat::Throw(hr);
        *token = {};
    }
}

void VNInputKeyboard::OnGamepadKeyDown(plat::ICoreWindow*, plat::IKeyEventArgs* args) {
    const KeyEvent e = ReadKeyEvent(args);
    if (e.status.RepeatCount > 1) return;  // auto-repeats change nothing
    std::lock_guard lock(StateLock());
    if (IsClosed()) return;
    if (rawKeyMode_.load(std::memory_order_relaxed)) {
        if (auto it = rawKeyMap_.find(e.key); it != rawKeyMap_.end()) {
            SetRawKey(it->second, 1);
            MarkHandled(args);
            return;
        }
    }
    // Raised with StateLock held; nothing of the keyboard is read after the raise.
    if (auto it = globalCommandKeys_.find(e.key); it != globalCommandKeys_.end()) {
        RaiseNewCommand(it->second);
        MarkHandled(args);
        return;
    }
    if (auto it = activeButtons_.find(e.key); it != activeButtons_.end()) {
        SetButton(it->second, 1);
        MarkHandled(args);
        return;
    }
    if (auto it = activeTurbo_.find(e.key); it != activeTurbo_.end()) {
        // A newly held slot restarts every held slot together, on at the next frame; the
        // button itself is left to the turbo pass.
        const int32_t slot = it->second;
        if (IsSlot(slot) && HeldTurbo().try_emplace(slot, slot).second) RestartHeldTurbo();
        MarkHandled(args);
    }
}

void VNInputKeyboard::OnGamepadKeyUp(plat::ICoreWindow*, plat::IKeyEventArgs* args) {
    const KeyEvent e = ReadKeyEvent(args);
    std::lock_guard lock(StateLock());
    if (IsClosed()) return;
    if (rawKeyMode_.load(std::memory_order_relaxed)) {
        if (auto it = rawKeyMap_.find(e.key); it != rawKeyMap_.end()) {
            SetRawKey(it->second, 0);
            MarkHandled(args);
            return;
        }
    }
    if (auto it = activeButtons_.find(e.key); it != activeButtons_.end()) {
        SetButton(it->second, 0);
        MarkHandled(args);
        return;
    }
    if (auto it = activeTurbo_.find(e.key); it != activeTurbo_.end()) {
        const int32_t slot = it->second;
        SetButton(slot, 0);
        SetTurboPhase(slot, 0);
        SetTurboLastFrame(slot, 0);
        HeldTurbo().erase(slot);
        MarkHandled(args);
    }
}

// Auto-repeats raise their command again.
void VNInputKeyboard::OnCommandKeyDown(plat::ICoreWindow*, plat::IKeyEventArgs* args) {
    const KeyEvent e = ReadKeyEvent(args);
    std::unique_lock lock(StateLock());
    if (IsClosed()) return;
    if (auto it = globalCommandKeys_.find(e.key); it != globalCommandKeys_.end()) {
        const IC command = it->second;
        lock.unlock();  // global commands are raised without the lock in this mode
        RaiseNewCommand(command);
        MarkHandled(args);
        return;
    }
    if (auto it = activeCommands_.find(e.key); it != activeCommands_.end()) {
        RaiseNewCommand(it->second);
        MarkHandled(args);
    }
}

void VNInputKeyboard::OnCommandKeyUp(plat::ICoreWindow*, plat::IKeyEventArgs*) {
    // Key-ups change nothing in command mode; the lock only orders them with the rest.
    std::lock_guard lock(StateLock());
}

}  // namespace Velnar::Inputs
