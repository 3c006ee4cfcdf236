// The enumerations the input side shares with the host, and their text. Each is one
// list, from which both the values and their names are made.
#pragma once

#include <platform/Abi.h>

#include <cstdint>
#include <string_view>

// Front-end commands: 0 to 15 mirror pad and navigation keys, 100 to 107 are actions.
#define VELNAR_INPUT_COMMANDS(ENTRY) \
    ENTRY(Unknown, 0) \
    ENTRY(Up, 1) \
    ENTRY(Down, 2) \
    ENTRY(Left, 3) \
    ENTRY(Right, 4) \
    ENTRY(A, 5) \
    ENTRY(B, 6) \
    ENTRY(X, 7) \
    ENTRY(Y, 8) \
    ENTRY(LB, 9) \
    ENTRY(RB, 10) \
    ENTRY(Back, 11) \
    ENTRY(Start, 12) \
    ENTRY(PageDown, 13) \
    ENTRY(PageUp, 14) \
    ENTRY(Scroll, 15) \
    ENTRY(Home, 100) \
    ENTRY(Reset, 101) \
    ENTRY(Pause, 102) \
    ENTRY(QuickSave, 103) \
    ENTRY(QuickLoad, 104) \
    ENTRY(FastForward, 105) \
    ENTRY(Reverse, 106) \
    ENTRY(Browse, 107)

// Button ids of a port's button slots; slots 16 to 19 have no name.
#define VELNAR_GAMEPAD_BUTTONS(ENTRY) \
    ENTRY(JOYPAD_B, 0) \
    ENTRY(JOYPAD_Y, 1) \
    ENTRY(JOYPAD_SELECT, 2) \
    ENTRY(JOYPAD_START, 3) \
    ENTRY(JOYPAD_UP, 4) \
    ENTRY(JOYPAD_DOWN, 5) \
    ENTRY(JOYPAD_LEFT, 6) \
    ENTRY(JOYPAD_RIGHT, 7) \
    ENTRY(JOYPAD_A, 8) \
    ENTRY(JOYPAD_X, 9) \
    ENTRY(JOYPAD_L, 10) \
    ENTRY(JOYPAD_R, 11) \
    ENTRY(JOYPAD_L2, 12) \
    ENTRY(JOYPAD_R2, 13) \
    ENTRY(JOYPAD_L3, 14) \
    ENTRY(JOYPAD_R3, 15)

// Keys of the emulated machine's keyboard; each value is its raw key slot (0 to 499).
#define VELNAR_KEYBOARD_KEYS(ENTRY) \
    ENTRY(Unknown, 0) \
    ENTRY(Backspace, 8) \
    ENTRY(Tab, 9) \
    ENTRY(Clear, 12) \
    ENTRY(Return, 13) \
    ENTRY(Pause, 19) \
    ENTRY(Escape, 27) \
    ENTRY(Space, 32) \
    ENTRY(Quote, 39) \
    ENTRY(Comma, 44) \
    ENTRY(Minus, 45) \
    ENTRY(Period, 46) \
    ENTRY(Slash, 47) \
    ENTRY(Num0, 48) \
    ENTRY(Num1, 49) \
    ENTRY(Num2, 50) \
    ENTRY(Num3, 51) \
    ENTRY(Num4, 52) \
    ENTRY(Num5, 53) \
    ENTRY(Num6, 54) \
    ENTRY(Num7, 55) \
    ENTRY(Num8, 56) \
    ENTRY(Num9, 57) \
    ENTRY(Semicolon, 59) \
    ENTRY(Equals, 61) \
    ENTRY(LeftBracket, 91) \
    ENTRY(Backslash, 92) \
    ENTRY(RightBracket, 93) \
    ENTRY(Backquote, 96) \
    ENTRY(A, 97) \
    ENTRY(B, 98) \
    ENTRY(C, 99) \
    ENTRY(D, 100) \
    ENTRY(E, 101) \
    ENTRY(F, 102) \
    ENTRY(G, 103) \
    ENTRY(H, 104) \
    ENTRY(I, 105) \
    ENTRY(J, 106) \
    ENTRY(K, 107) \
    ENTRY(L, 108) \
    ENTRY(M, 109) \
    ENTRY(N, 110) \
    ENTRY(O, 111) \
    ENTRY(P, 112) \
    ENTRY(Q, 113) \
    ENTRY(R, 114) \
    ENTRY(S, 115) \
    ENTRY(T, 116) \
    ENTRY(U, 117) \
    ENTRY(V, 118) \
    ENTRY(W, 119) \
    ENTRY(X, 120) \
    ENTRY(Y, 121) \
    ENTRY(Z, 122) \
    ENTRY(Delete, 127) \
    ENTRY(Keypad0, 256) \
    ENTRY(Keypad1, 257) \
    ENTRY(Keypad2, 258) \
    ENTRY(Keypad3, 259) \
    ENTRY(Keypad4, 260) \
    ENTRY(Keypad5, 261) \
    ENTRY(Keypad6, 262) \
    ENTRY(Keypad7, 263) \
    ENTRY(Keypad8, 264) \
    ENTRY(Keypad9, 265) \
    ENTRY(KeypadPeriod, 266) \
    ENTRY(KeypadDivide, 267) \
    ENTRY(KeypadMultiply, 268) \
    ENTRY(KeypadMinus, 269) \
    ENTRY(KeypadPlus, 270) \
    ENTRY(KeypadEnter, 271) \
    ENTRY(KeypadEquals, 272) \
    ENTRY(Up, 273) \
    ENTRY(Down, 274) \
    ENTRY(Right, 275) \
    ENTRY(Left, 276) \
    ENTRY(Insert, 277) \
    ENTRY(Home, 278) \
    ENTRY(End, 279) \
    ENTRY(PageUp, 280) \
    ENTRY(PageDown, 281) \
    ENTRY(F1, 282) \
    ENTRY(F2, 283) \
    ENTRY(F3, 284) \
    ENTRY(F4, 285) \
    ENTRY(F5, 286) \
    ENTRY(F6, 287) \
    ENTRY(F7, 288) \
    ENTRY(F8, 289) \
    ENTRY(F9, 290) \
    ENTRY(F10, 291) \
    ENTRY(F11, 292) \
    ENTRY(F12, 293) \
    ENTRY(F13, 294) \
    ENTRY(F14, 295) \
    ENTRY(F15, 296) \
    ENTRY(NumLock, 300) \
    ENTRY(CapsLock, 301) \
    ENTRY(ScrollLock, 302) \
    ENTRY(RightShift, 303) \
    ENTRY(LeftShift, 304) \
    ENTRY(RightControl, 305) \
    ENTRY(LeftControl, 306) \
    ENTRY(RightAlt, 307) \
    ENTRY(LeftAlt, 308) \
    ENTRY(LeftSuper, 311) \
    ENTRY(RightSuper, 312) \
    ENTRY(Help, 315) \
    ENTRY(Print, 316) \
    ENTRY(SysReq, 317) \
    ENTRY(Break, 318) \
    ENTRY(Menu, 319)

namespace Velnar::Engine {

// Turns a list entry into an enumerator: ENTRY(Up, 1) becomes Up = 1, and the comma left after the
// last entry is allowed in an enum. Both helpers are undefined again below, while the three list
// macros stay available to includers.
#define VELNAR_ENUM_VALUE(name, value) name = value,
// Turns the same entry into a case: ENTRY(Up, 1) becomes case 1: return u"Up". The label is the
// number, not the enumerator, so one helper serves all three enumerations. It also means two
// entries of a list can't share a value: the enum would accept that, but the switch would fail on
// a duplicate label.
#define VELNAR_ENUM_TEXT(name, value) \
    case value: return u## #name;

// Scoped, because names such as Up, A and Home also occur among the keyboard keys with other
// values. The fixed int32_t type lets a variable hold any 32-bit number, listed or not.
enum class VNInputCommands : int32_t { VELNAR_INPUT_COMMANDS(VELNAR_ENUM_VALUE) };
// Slots 16 to 19 can still be passed by casting the number, though they have no enumerator.
enum class VNGamepadButtons : int32_t { VELNAR_GAMEPAD_BUTTONS(VELNAR_ENUM_VALUE) };
// The values have gaps, for example 10 and 128 to 255, so a loop over the range meets numbers
// without a key.
enum class VNKeyboardKeys : int32_t { VELNAR_KEYBOARD_KEYS(VELNAR_ENUM_VALUE) };

// Text of a value: its name, or the enumeration's full name for a value without one.
constexpr std::u16string_view ToText(VNInputCommands value) {
    // The cast is needed because the case labels are plain integers, to which a scoped enum does
    // not convert.
    switch (static_cast<int32_t>(value)) {
        // One case for each command: 103 returns "QuickSave", while 50 falls in the gap between 15
        // and 100 and reaches the default. The views point at string literals, so they stay valid
        // for the whole run.
        VELNAR_INPUT_COMMANDS(VELNAR_ENUM_TEXT)
        default: return u"Velnar.Engine.VNInputCommands";
    }
}
constexpr std::u16string_view ToText(VNGamepadButtons value) {
    switch (static_cast<int32_t>(value)) {
        // 12 gives "JOYPAD_L2", prefix included; 16 gives the enumeration's full name.
        VELNAR_GAMEPAD_BUTTONS(VELNAR_ENUM_TEXT)
        default: return u"Velnar.Engine.VNGamepadButtons";
    }
}
constexpr std::u16string_view ToText(VNKeyboardKeys value) {
    switch (static_cast<int32_t>(value)) {
        // The text is the identifier, not the character typed: 48 gives "Num0" and 44 gives
        // "Comma". Renaming an entry therefore changes the text that callers receive.
        VELNAR_KEYBOARD_KEYS(VELNAR_ENUM_TEXT)
        default: return u"Velnar.Engine.VNKeyboardKeys";
    }
}

#undef VELNAR_ENUM_VALUE
#undef VELNAR_ENUM_TEXT

}  // namespace Velnar::Engine

// Placed at global scope with full names, after the namespace has closed. Each enumeration has its
// own number, and a new one needs a number not used here.
PLAT_VALUE_SIG(Velnar::Engine::VNInputCommands, 0x5645'0001);
PLAT_VALUE_SIG(Velnar::Engine::VNGamepadButtons, 0x5645'0002);
PLAT_VALUE_SIG(Velnar::Engine::VNKeyboardKeys, 0x5645'0003);
