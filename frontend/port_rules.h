// The rules of the port an update opens, shared by every front end: the port list's "USB" entry
// for a model reached over USB, what the list selects at start-up and after a model change, and
// the pick that becomes the port the next run opens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/shared_state.h"

namespace norvane::frontend {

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

}  // namespace norvane::frontend
