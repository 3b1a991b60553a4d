#pragma once

#include <QtGlobal>

// The virtual key codes and modifier flags in which the engine's rules and synthetic presses are
// written. The keyboard source translates every key into them; the key poster translates back.
namespace quillmark::KeyCode {

inline constexpr quint16 A = 0;
inline constexpr quint16 V = 9;
inline constexpr quint16 Return = 36;
inline constexpr quint16 Tab = 48;
inline constexpr quint16 Delete = 51; // backspace
inline constexpr quint16 Escape = 53;
inline constexpr quint16 KeypadEnter = 76;
inline constexpr quint16 LeftArrow = 123;
inline constexpr quint16 RightArrow = 124;
inline constexpr quint16 DownArrow = 125;
inline constexpr quint16 UpArrow = 126;
// The Help key's code on the other platform's keyboards, which have it where Insert is here.
inline constexpr quint16 Insert = 114;
// F1 to F20, in order.
inline constexpr quint16 Function[20] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                         103, 111, 105, 107, 113, 106, 64, 79, 80, 90};
// Every other key: a code that is in no table of the engine.
inline constexpr quint16 Other = 0xFFFF;

} // namespace quillmark::KeyCode

namespace quillmark::KeyFlag {

inline constexpr quint64 CapsLock = 0x10000;
inline constexpr quint64 Shift = 0x20000;
inline constexpr quint64 Control = 0x40000;
inline constexpr quint64 Option = 0x80000; // Alt, Meta
inline constexpr quint64 Command = 0x100000; // Super, Hyper; on synthetic presses: the shortcut key

} // namespace quillmark::KeyFlag
