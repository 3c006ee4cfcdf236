// The enumerations the input side shares with the host, and their text. Each is one
// list, from which both the values and their names are made.
#pragma once

#include <platform/Abi.h>

#include <cstdint>
#include <string_view>

// Front-end commands: 0 to 15 mirror pad and navigation keys, 100 to 107 are actions.
#define VELNAR_INPUT_COMMANDS(X) \
    X(Unknown, 0) \
    X(Up, 1) \
    X(Down, 2) \
    X(Left, 3) \
    X(Right, 4) \
    X(A, 5) \
    X(B, 6) \
    X(X, 7) \
    X(Y, 8) \
    X(LB, 9) \
    X(RB, 10) \
    X(Back, 11) \
    X(Start, 12) \
    X(PageDown, 13) \
    X(PageUp, 14) \
    X(Scroll, 15) \
    X(Home, 100) \
    X(Reset, 101) \
    X(Pause, 102) \
    X(QuickSave, 103) \
    X(QuickLoad, 104) \
    X(FastForward, 105) \
    X(Reverse, 106) \
    X(Browse, 107)

// Button ids of a port's button slots; slots 16 to 19 have no name.
#define VELNAR_GAMEPAD_BUTTONS(X) \
    X(JOYPAD_B, 0) \
    X(JOYPAD_Y, 1) \
    X(JOYPAD_SELECT, 2) \
    X(JOYPAD_START, 3) \
    X(JOYPAD_UP, 4) \
    X(JOYPAD_DOWN, 5) \
    X(JOYPAD_LEFT, 6) \
    X(JOYPAD_RIGHT, 7) \
    X(JOYPAD_A, 8) \
    X(JOYPAD_X, 9) \
    X(JOYPAD_L, 10) \
    X(JOYPAD_R, 11) \
    X(JOYPAD_L2, 12) \
    X(JOYPAD_R2, 13) \
    X(JOYPAD_L3, 14) \
    X(JOYPAD_R3, 15)

// Keys of the emulated machine's keyboard; each value is its raw key slot (0 to 499).
#define VELNAR_KEYBOARD_KEYS(X) \
    X(Unknown, 0) \
    X(Backspace, 8) \
    X(Tab, 9) \
    X(Clear, 12) \
    X(Return, 13) \
    X(Pause, 19) \
    X(Escape, 27) \
    X(Space, 32) \
    X(Quote, 39) \
    X(Comma, 44) \
    X(Minus, 45) \
    X(Period, 46) \
    X(Slash, 47) \
    X(Num0, 48) \
    X(Num1, 49) \
    X(Num2, 50) \
    X(Num3, 51) \
    X(Num4, 52) \
    X(Num5, 53) \
    X(Num6, 54) \
    X(Num7, 55) \
    X(Num8, 56) \
    X(Num9, 57) \
    X(Semicolon, 59) \
    X(Equals, 61) \
    X(LeftBracket, 91) \
    X(Backslash, 92) \
    X(RightBracket, 93) \
    X(Backquote, 96) \
    X(A, 97) \
    X(B, 98) \
    X(C, 99) \
    X(D, 100) \
    X(E, 101) \
    X(F, 102) \
    X(G, 103) \
    X(H, 104) \
    X(I, 105) \
    X(J, 106) \
    X(K, 107) \
    X(L, 108) \
    X(M, 109) \
    X(N, 110) \
    X(O, 111) \
    X(P, 112) \
    X(Q, 113) \
    X(R, 114) \
    X(S, 115) \
    X(T, 116) \
    X(U, 117) \
    X(V, 118) \
    X(W, 119) \
    X(X, 120) \
    X(Y, 121) \
    X(Z, 122) \
    X(Delete, 127) \
    X(Keypad0, 256) \
    X(Keypad1, 257) \
    X(Keypad2, 258) \
    X(Keypad3, 259) \
    X(Keypad4, 260) \
    X(Keypad5, 261) \
    X(Keypad6, 262) \
    X(Keypad7, 263) \
    X(Keypad8, 264) \
    X(Keypad9, 265) \
    X(KeypadPeriod, 266) \
    X(KeypadDivide, 267) \
    X(KeypadMultiply, 268) \
    X(KeypadMinus, 269) \
    X(KeypadPlus, 270) \
    X(KeypadEnter, 271) \
    X(KeypadEquals, 272) \
    X(Up, 273) \
    X(Down, 274) \
    X(Right, 275) \
    X(Left, 276) \
    X(Insert, 277) \
    X(Home, 278) \
    X(End, 279) \
    X(PageUp, 280) \
    X(PageDown, 281) \
    X(F1, 282) \
    X(F2, 283) \
    X(F3, 284) \
    X(F4, 285) \
    X(F5, 286) \
    X(F6, 287) \
    X(F7, 288) \
    X(F8, 289) \
    X(F9, 290) \
    X(F10, 291) \
    X(F11, 292) \
    X(F12, 293) \
    X(F13, 294) \
    X(F14, 295) \
    X(F15, 296) \
    X(NumLock, 300) \
    X(CapsLock, 301) \
    X(ScrollLock, 302) \
    X(RightShift, 303) \
    X(LeftShift, 304) \
    X(RightControl, 305) \
    X(LeftControl, 306) \
    X(RightAlt, 307) \
    X(LeftAlt, 308) \
    X(LeftSuper, 311) \
    X(RightSuper, 312) \
    X(Help, 315) \
    X(Print, 316) \
    X(SysReq, 317) \
    X(Break, 318) \
    X(Menu, 319)

namespace Velnar::Engine {

#define VELNAR_ENUM_VALUE(name, value) name = value,
#define VELNAR_ENUM_TEXT(name, value) \
    case value:                       \
        return u## #name;

enum class VNInputCommands : int32_t { VELNAR_INPUT_COMMANDS(VELNAR_ENUM_VALUE) };
enum class VNGamepadButtons : int32_t { VELNAR_GAMEPAD_BUTTONS(VELNAR_ENUM_VALUE) };
enum class VNKeyboardKeys : int32_t { VELNAR_KEYBOARD_KEYS(VELNAR_ENUM_VALUE) };

// Text of a value: its name, or the enumeration's full name for a value without one.
constexpr std::u16string_view ToText(VNInputCommands value) {
    switch (static_cast<int32_t>(value)) {
        VELNAR_INPUT_COMMANDS(VELNAR_ENUM_TEXT)
        default:
            return u"Velnar.Engine.VNInputCommands";
    }
}
constexpr std::u16string_view ToText(VNGamepadButtons value) {
    switch (static_cast<int32_t>(value)) {
        VELNAR_GAMEPAD_BUTTONS(VELNAR_ENUM_TEXT)
        default:
            return u"Velnar.Engine.VNGamepadButtons";
    }
}
constexpr std::u16string_view ToText(VNKeyboardKeys value) {
    switch (static_cast<int32_t>(value)) {
        VELNAR_KEYBOARD_KEYS(VELNAR_ENUM_TEXT)
        default:
            return u"Velnar.Engine.VNKeyboardKeys";
    }
}

#undef VELNAR_ENUM_VALUE
#undef VELNAR_ENUM_TEXT

}  // namespace Velnar::Engine

PLAT_VALUE_SIG(Velnar::Engine::VNInputCommands, 0x5645'0001);
PLAT_VALUE_SIG(Velnar::Engine::VNGamepadButtons, 0x5645'0002);
PLAT_VALUE_SIG(Velnar::Engine::VNKeyboardKeys, 0x5645'0003);
