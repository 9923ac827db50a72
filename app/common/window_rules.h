// The rules both desktop windows follow, as plain values and free functions: the title, the
// controls' texts and places, the timers, the close question and the open-file dialog's filters.
// What the port list holds (frontend/port_rules.h) every front end shares.
#pragma once

#include <cstdint>
#include <string>

namespace norvane::window {

inline constexpr char kWindowTitle[] = "Norvane PLC Firmware Update Program";
inline constexpr char kStartText[] = "Start Burn";

// The window's outer size: a 19-pixel caption and 3-pixel fixed borders around the client area.
inline constexpr int kWindowWidth = 544;
inline constexpr int kWindowHeight = 205;
inline constexpr int kCaptionHeight = 19;
inline constexpr int kBorder = 3;

// A control's place in client pixels: left, top, width, height.
struct ControlPlace {
  int x, y, width, height;
};
// A drop-down list's height includes its dropped part; closed it is kClosedListHeight high.
inline constexpr int kListHeight = 200;
inline constexpr int kClosedListHeight = 24;
inline constexpr ControlPlace kStartButton{10, 60, 100, 30};
inline constexpr ControlPlace kModelList{10, 20, 120, kListHeight};
inline constexpr ControlPlace kPortList{160, 20, 100, kListHeight};

// Timer 5 counts the elapsed seconds during a run; timer 6 repaints the panel.
inline constexpr int kSecondsTimerId = 5;
inline constexpr unsigned kSecondsTimerPeriodMs = 1000;
inline constexpr int kRepaintTimerId = 6;
inline constexpr unsigned kRepaintTimerPeriodMs = 100;

// The question a close of the window during a run asks first (default No).
inline constexpr char kCloseQuestion[] =
    "An update is running. Closing now leaves the PLC without working firmware until the update "
    "is run again. Close anyway?";
// How long a stopped run may take to run out after a confirmed close before the program ends
// all the same: the longest time-out of a link operation under way (7 s) and some room.
inline constexpr unsigned kLeaveLimitMs = 10000;

// The open-file dialog: two filters, the first one selected.
struct FileFilter {
  const char* name;
  const char* pattern;
};
inline constexpr FileFilter kFileFilters[] = {
    {"Binary File (*.bin)", "*.bin"},
    {"All (*.*)", "*.*"},
};
// The path buffer holds 260 characters with its terminator; a longer path is not taken.
inline constexpr std::size_t kPathCapacity = 260;
// The size of a chosen file that cannot be opened: all 32 bits set.
inline constexpr std::uint32_t kInvalidFileSize = 0xFFFFFFFF;

}  // namespace norvane::window
