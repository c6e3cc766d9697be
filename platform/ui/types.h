#pragma once

#include <cstdint>

namespace qo::platform::ui {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    bool operator==(const Rect&) const = default;
};

// Modal results keep the framework's numbering (the same as the system's button ids).
enum class ModalResult {
    None = 0,
    OK = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7
};

enum class CloseAction { None, Hide, Free, Minimize };

enum class Align { None, Top, Bottom, Left, Right, Client };

enum class Cursor { Default, Arrow, HourGlass, HandPoint, VSplit, HSplit };

// Colours as 0x00BBGGRR, the framework's layout; system colours are marked by the top byte.
using Color = std::uint32_t;
inline constexpr Color kClBlack = 0x000000;
inline constexpr Color kClWhite = 0xFFFFFF;
inline constexpr Color kClRed = 0x0000FF;
inline constexpr Color kClGreen = 0x008000;
inline constexpr Color kClBlue = 0xFF0000;
inline constexpr Color kClWindow = 0xFF000005;
inline constexpr Color kClWindowText = 0xFF000008;
inline constexpr Color kClBtnFace = 0xFF00000F;
inline constexpr Color kClDefault = 0x20000000;

// Modifier keys held with a key event.
struct ShiftState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool None() const { return !shift && !ctrl && !alt; }
};

// Virtual key codes used by the library's windows.
inline constexpr int kVkBack = 8;
inline constexpr int kVkReturn = 13;
inline constexpr int kVkEscape = 27;
inline constexpr int kVkPrior = 33;
inline constexpr int kVkNext = 34;
inline constexpr int kVkEnd = 35;
inline constexpr int kVkHome = 36;
inline constexpr int kVkLeft = 37;
inline constexpr int kVkUp = 38;
inline constexpr int kVkRight = 39;
inline constexpr int kVkDown = 40;
inline constexpr int kVkInsert = 45;
inline constexpr int kVkAdd = 107;
inline constexpr int kVkSubtract = 109;

// Window messages a window may post to itself.
inline constexpr unsigned kWmUser = 0x0400;

}  // namespace qo::platform::ui
