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

// Names a gamepad mapping preset: none is built in; every value gets its maps on first
// use, and 0 is both players' default.
enum class VNGamepadMappingPresets : int32_t {};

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

// Default interface of "Velnar.Inputs.VNInputGamepad": mapping presets the host fills,
// bound to no device. Keys are 32-bit codes of the host's choosing. Each setter pairs
// keys[i] with values[i]; vectors of different lengths fail with E_BOUNDS, the preset
// keeping the pairs before the first unpaired index. A null vector counts as empty.
struct IVNInputGamepadPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x564E1020, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0x20}};
    virtual HRESULT get_Player1Preset(VNGamepadMappingPresets* value) = 0;
    virtual HRESULT put_Player1Preset(VNGamepadMappingPresets value) = 0;
    virtual HRESULT get_Player2Preset(VNGamepadMappingPresets* value) = 0;
    virtual HRESULT put_Player2Preset(VNGamepadMappingPresets value) = 0;
    virtual HRESULT get_ExtraSetting(int32_t* value) = 0;  // kept for the host; nothing reads it
    virtual HRESULT put_ExtraSetting(int32_t value) = 0;
    virtual HRESULT SetButtonMapping(VNGamepadMappingPresets preset, plat::IVector<int32_t>* keys,
                                     plat::IVector<VNGamepadButtons>* buttons) = 0;
    virtual HRESULT SetTurboMapping(VNGamepadMappingPresets preset, plat::IVector<int32_t>* keys,
                                    plat::IVector<VNGamepadButtons>* buttons) = 0;
    virtual HRESULT SetCommandMapping(VNGamepadMappingPresets preset, plat::IVector<int32_t>* keys,
                                      plat::IVector<VNInputCommands>* commands) = 0;
};

struct IVNInputGamepadStatics : IInspectable {
    static constexpr GUID iid{0x564E1021, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0x21}};
    using InstanceType = IVNInputGamepadPublicNonVirtuals;
    virtual HRESULT get_Instance(IVNInputGamepadPublicNonVirtuals** value) = 0;  // the process-wide source
};

// Default interface of "Velnar.Inputs.VNInputHIDGamepadInfo": the device on one port
// (null strings and 0 buttons for a port without one).
struct IVNInputHIDGamepadInfoPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x564E1030, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0x30}};
    virtual HRESULT get_DeviceName(HSTRING* value) = 0;
    virtual HRESULT put_DeviceName(HSTRING value) = 0;
    virtual HRESULT get_DeviceId(HSTRING* value) = 0;  // the key of SetDeviceMapping
    virtual HRESULT put_DeviceId(HSTRING value) = 0;
    virtual HRESULT get_ButtonCount(int32_t* value) = 0;
    virtual HRESULT put_ButtonCount(int32_t value) = 0;
};

// Default interface of "Velnar.Inputs.VNGamepadEventArgs": a device button that became
// active or inactive, by its number (1-based, as SetDeviceMapping numbers them).
struct IVNGamepadEventArgsPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x564E1031, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0x31}};
    virtual HRESULT get_DeviceId(HSTRING* value) = 0;
    virtual HRESULT put_DeviceId(HSTRING value) = 0;
    virtual HRESULT get_ButtonNumber(int32_t* value) = 0;
    virtual HRESULT put_ButtonNumber(int32_t value) = 0;
};

// Sender: the source. Arguments: the device's information record after a set-up, its
// update record after a removal.
using GamepadsChangedHandler = plat::TypedEventHandler<IVNInputSourcePublicNonVirtuals*, IInspectable*>;
using GamepadButtonHandler =
    plat::TypedEventHandler<IVNInputSourcePublicNonVirtuals*, IVNGamepadEventArgsPublicNonVirtuals*>;

// Default interface of "Velnar.Inputs.VNInputHIDGamepad": HID game pads and joysticks,
// watched while the source is attached, at most two open, each feeding one port. Device
// buttons are numbered 1, 2, ... over usages 1 to 32 of the button page, then usages
// 0x200 to 0x23C of the consumer page; each number maps to a button id (0 to 19; other
// ids are ignored) as a plain or a turbo button. Handlers of the three events run with
// none of the source's locks held, after the change they tell of is complete: they may
// call any member of the source. A handler's failure is not passed on.
struct IVNInputHIDGamepadPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x564E1032, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0x32}};
    // A new list of two new records, for port 0 and port 1.
    virtual HRESULT get_Gamepads(plat::IVector<IVNInputHIDGamepadInfoPublicNonVirtuals*>** value) = 0;
    // Whether reports raise ButtonPressed and ButtonReleased.
    virtual HRESULT get_RaiseButtonEvents(bool* value) = 0;
    virtual HRESULT put_RaiseButtonEvents(bool value) = 0;
    // 1: the first device feeds port 1 and the second port 0; applied at the next
    // attach or ReapplyMapping.
    virtual HRESULT get_SwapPorts(int32_t* value) = 0;
    virtual HRESULT put_SwapPorts(int32_t value) = 0;
    virtual HRESULT add_GamepadsChanged(GamepadsChangedHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_GamepadsChanged(EventRegistrationToken token) = 0;
    // Once per hold of a numbered button; in one report every press comes before every
    // release.
    virtual HRESULT add_ButtonPressed(GamepadButtonHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_ButtonPressed(EventRegistrationToken token) = 0;
    virtual HRESULT add_ButtonReleased(GamepadButtonHandler* handler, EventRegistrationToken* token) = 0;
    virtual HRESULT remove_ButtonReleased(EventRegistrationToken token) = 0;
    // The button ids given to device buttons 1, 2, ... of a device seen for the first
    // time (default B, A, Y, X, L, R, SELECT, START); null empties it.
    virtual HRESULT SetButtonOrder(plat::IVector<int32_t>* order) = 0;
    // The turbo ids given to the device buttons after those (default none).
    virtual HRESULT SetTurboOrder(plat::IVector<int32_t>* order) = 0;
    // Position by position, the device button that produces each entry of the button
    // order, then each entry of the turbo order; replaces the device's mapping.
    virtual HRESULT SetDeviceMapping(HSTRING deviceId, plat::IVector<int32_t>* buttonNumbers) = 0;
};

// No members.
struct IVNInputHIDGamepadProtectedNonVirtuals : IInspectable {
    static constexpr GUID iid{0x564E1033, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0x33}};
};

struct IVNInputHIDGamepadStatics : IInspectable {
    static constexpr GUID iid{0x564E1034, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0x34}};
    using InstanceType = IVNInputHIDGamepadPublicNonVirtuals;
    virtual HRESULT get_Instance(IVNInputHIDGamepadPublicNonVirtuals** value) = 0;  // the process-wide source
};

// Default interface of "Velnar.Inputs.VNInputTouchpad", the on-screen pad. Setters only
// store (after the clamps noted); the layout takes them at its next run (ReapplyMapping,
// or the renderer's next size change).
struct IVNInputTouchpadPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x564E10A0, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0xA0}};
    virtual HRESULT get_Port(int32_t* value) = 0;  // 0 writes port 0, any other value port 1
    virtual HRESULT put_Port(int32_t value) = 0;
    // 1 beside the d-pad, 2 beside the face buttons, other values bottom centre.
    virtual HRESULT get_ExtraButtonPlacement(int32_t* value) = 0;
    virtual HRESULT put_ExtraButtonPlacement(int32_t value) = 0;
    virtual HRESULT get_FaceButtonStyle(int32_t* value) = 0;  // arrangement 0, 1 or 2
    virtual HRESULT put_FaceButtonStyle(int32_t value) = 0;
    virtual HRESULT get_FaceButtonCount(int32_t* value) = 0;  // 1, 2, 3, 4 or 6; other values act as 2
    virtual HRESULT put_FaceButtonCount(int32_t value) = 0;
    virtual HRESULT get_ExtraButtonCount(int32_t* value) = 0;  // 1 Start; 2 Select and Start; other values none
    virtual HRESULT put_ExtraButtonCount(int32_t value) = 0;
    virtual HRESULT get_ShoulderMode(int32_t* value) = 0;  // 2 adds the L and R bars
    virtual HRESULT put_ShoulderMode(int32_t value) = 0;
    virtual HRESULT get_VerticalOffsetPercent(int32_t* value) = 0;  // stored clamped to 0..100
    virtual HRESULT put_VerticalOffsetPercent(int32_t value) = 0;
    virtual HRESULT get_ControlScale(float* value) = 0;  // stored clamped to 0.75..1.25; NaN stores 1
    virtual HRESULT put_ControlScale(float value) = 0;
    virtual HRESULT get_VerticalOffsetPercent2(int32_t* value) = 0;  // stored and returned only
    virtual HRESULT put_VerticalOffsetPercent2(int32_t value) = 0;
    virtual HRESULT get_ControlScale2(float* value) = 0;  // stored and returned only
    virtual HRESULT put_ControlScale2(float value) = 0;
    virtual HRESULT get_Mirrored(bool* value) = 0;  // d-pad on the right, face buttons on the left
    virtual HRESULT put_Mirrored(bool value) = 0;
    virtual HRESULT get_LightGunMode(bool* value) = 0;
    virtual HRESULT put_LightGunMode(bool value) = 0;
    // The light gun in emulated-screen units, truncated toward zero and saturated.
    virtual HRESULT get_PointerX(int32_t* value) = 0;
    virtual HRESULT get_PointerY(int32_t* value) = 0;
    virtual HRESULT get_IsPointerPressed(bool* value) = 0;
    // The emulated screen: the light gun scales the picture to its Width and Height.
    virtual HRESULT get_ScreenRect(plat::Rect* value) = 0;
    virtual HRESULT put_ScreenRect(plat::Rect value) = 0;
    // Subtracted from every touch position (device-independent pixels); NaN parts store 0.
    virtual HRESULT get_TouchOffset(plat::Point* value) = 0;
    virtual HRESULT put_TouchOffset(plat::Point value) = 0;
};

struct IVNInputTouchpadStatics : IInspectable {
    static constexpr GUID iid{0x564E10A1, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0xA1}};
    using InstanceType = IVNInputTouchpadPublicNonVirtuals;
    virtual HRESULT get_Instance(IVNInputTouchpadPublicNonVirtuals** value) = 0;  // the process-wide pad
};

// Default interface of "Velnar.Inputs.PointerInfo": one finger the pad follows.
struct IPointerInfoPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x564E10B0, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0xB0}};
    virtual HRESULT get_PointerId(uint32_t* value) = 0;
    virtual HRESULT put_PointerId(uint32_t value) = 0;
    // -1 until the finger is bound to a region (0 d-pad, 1 face buttons, 2 extra bars).
    virtual HRESULT get_RegionIndex(int32_t* value) = 0;
    virtual HRESULT put_RegionIndex(int32_t value) = 0;
};

// No members: the default interface of "Velnar.Inputs.VNInputController".
struct IVNInputControllerPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x564E10C0, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0xC0}};
};

struct IVNInputControllerStatics : IInspectable {
    static constexpr GUID iid{0x564E10C1, 0x3B7A, 0x4F12, {0xA8, 0x5C, 0x2D, 0x90, 0x41, 0x7E, 0x6B, 0xC1}};
    using InstanceType = IVNInputControllerPublicNonVirtuals;
    // The process-wide controller over the keyboard's and the pad's Instance.
    virtual HRESULT get_Instance(IVNInputControllerPublicNonVirtuals** value) = 0;
};

}  // namespace Velnar::Inputs
