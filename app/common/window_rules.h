// The rules both desktop windows follow, as plain values and free functions: the title, the
// controls' texts and places, the timers, the open-file dialog's filters, and what the port
// list holds at start-up and after a model change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/shared_state.h"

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

// The port list's one entry for a model reached over USB.
inline constexpr char kUsbEntry[] = "USB";

// Whether the port list of `model` holds the "USB" entry rather than the present serial ports.
bool PortListIsUsb(std::string_view model);

// What the port list selects once it has been filled at start-up, as a position in the list:
// the port named on the command line when there is one, else the first entry.
int StartupPortSelection(std::optional<int> namedPortAt);
// After a model change to a model reached over a serial port: the position the operator last
// picked, when the new list still has it; else nothing (nullopt).
std::optional<int> PortSelectionAfterModelChange(int lastPicked, int entries);

// The selection is the worker's input: the model may change only while no run is in progress.
inline bool ModelChangeAllowed(bool runInProgress) { return !runInProgress; }

// The port-list pick becomes the port the next run opens ("" when nothing is selected).
inline void PickPort(SharedState& state, const std::string& entry) {
  state.selectedComPort.Set(entry);
}

}  // namespace norvane::window
