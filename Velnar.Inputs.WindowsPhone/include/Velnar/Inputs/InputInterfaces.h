// Interfaces of the input sources' runtime classes, beside IVNInputSource of the engine
// contracts. Member order is the call-table order: getter before setter.
#pragma once

#include <Velnar/Engine/Contracts.h>

#include <platform/Collections.h>
#include <platform/CoreWindow.h>

namespace Velnar::Inputs {

using Engine::VNGamepadButtons;
using Engine::VNInputCommands;
using Engine::VNKeyboardKeys;

// Names a keyboard mapping preset; 0 to 2 are built in, any other value gets its maps
// when a mapping setter first fills it.
enum class VNKeyboardMappingPresets : int32_t { Letters = 0, Arrows = 1, NumberPad = 2 };

// Default interface of "Velnar.Inputs.VNInputSource" and every source derived from it.
struct IVNInputSourcePublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x564E1001, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0x01}};
    virtual HRESULT get_Rotation(int32_t* value) = 0;
    virtual HRESULT put_Rotation(int32_t value) = 0;
    virtual HRESULT get_IsAttached(bool* value) = 0;
    // true attaches to the calling thread's core window (none off the UI thread).
    virtual HRESULT put_IsAttached(bool value) = 0;
    virtual HRESULT get_IsEnabled(bool* value) = 0;
    virtual HRESULT put_IsEnabled(bool value) = 0;
    // The source's own vector, the same object every time.
    virtual HRESULT get_ButtonIds(plat::IVector<VNGamepadButtons>** value) = 0;
    // Copies the elements; null empties the source's vector.
    virtual HRESULT put_ButtonIds(plat::IVector<VNGamepadButtons>* value) = 0;
};

// No members: marks the overridable behaviour of the base.
struct IVNInputSourceProtectedVirtuals : IInspectable {
    static constexpr GUID iid{0x564E1002, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0x02}};
};

// No members: the composable factory of the abstract base, which refuses activation.
struct IVNInputSourceProtectedFactory : IInspectable {
    static constexpr GUID iid{0x564E1003, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0x03}};
};

// Default interface of "Velnar.Inputs.VNInputKeyboard". Button ids are 0 to 19, raw key
// slots (VNKeyboardKeys values) 0 to 499; others are refused with E_INVALIDARG. A null
// vector or map counts as empty.
struct IVNInputKeyboardPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x564E1010, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0x10}};
    virtual HRESULT get_Player1Preset(VNKeyboardMappingPresets* value) = 0;  // port 0, and the command keys
    virtual HRESULT put_Player1Preset(VNKeyboardMappingPresets value) = 0;
    virtual HRESULT get_Player2Preset(VNKeyboardMappingPresets* value) = 0;  // port 1
    virtual HRESULT put_Player2Preset(VNKeyboardMappingPresets value) = 0;
    virtual HRESULT get_RawKeyMode(bool* value) = 0;
    virtual HRESULT put_RawKeyMode(bool value) = 0;
    // Pairs keys[i] with values[i]; fewer values than keys fails with E_BOUNDS after
    // filling the preset up to the first missing value.
    virtual HRESULT SetButtonMapping(VNKeyboardMappingPresets preset, plat::IVector<plat::VirtualKey>* keys,
                                     plat::IVector<VNGamepadButtons>* buttons) = 0;
    // Pairs as many as the shorter vector holds.
    virtual HRESULT SetTurboMapping(VNKeyboardMappingPresets preset, plat::IVector<plat::VirtualKey>* keys,
                                    plat::IVector<VNGamepadButtons>* buttons) = 0;
    virtual HRESULT SetCommandMapping(VNKeyboardMappingPresets preset, plat::IVector<plat::VirtualKey>* keys,
                                      plat::IVector<VNInputCommands>* commands) = 0;
    // Only iterated; the keyboard keeps the inverse, virtual key -> raw key slot.
    virtual HRESULT SetRawKeyMap(plat::IMap<VNKeyboardKeys, plat::VirtualKey>* map) = 0;
};

struct IVNInputKeyboardStatics : IInspectable {
    static constexpr GUID iid{0x564E1011, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0x11}};
    using InstanceType = IVNInputKeyboardPublicNonVirtuals;
    virtual HRESULT get_Instance(IVNInputKeyboardPublicNonVirtuals** value) = 0;  // the process-wide keyboard
};

}  // namespace Velnar::Inputs
