// The checks that decide whether the connected PLC may take the image of the selected model, in
// both of its modes. They send the ID request and the register and version reads the model's
// checks use, and nothing else, and keep what the PLC answered in state.reported: the update's
// passes run them before they erase anything, and the read-only identify runs the very same
// checks and stops there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model_catalogue.h"
#include "core/plc_report.h"
#include "core/shared_state.h"
#include "link/link.h"

namespace norvane {

// A check that refused the PLC: the message the run ends with.
struct Refusal {
  std::string_view text;
  // The loader-version gate: its box comes first and the seconds timer stops once the operator
  // has closed it; every other refusal stops the timer before its box.
  bool timerAfterBox = false;
};

// In application mode, after the handshake: the ID check ("State 2"), then the family, variant
// or version check of the selected row, or for the rows that report it the loader version and
// its gate. Nothing when the PLC may take the image.
std::optional<Refusal> CheckApplicationMode(SharedState& state, Link& link);

// In the loader, after the handshake: the loader's ID and, for the rows that report it, the
// loader version and its gate. Nothing when the PLC may take the image.
std::optional<Refusal> CheckLoaderMode(SharedState& state, Link& link);

// One value the checks read, as they read it: "D1001", 0x0041, "V4.xx".
struct Reading {
  std::string_view name;  // "D1386", "D1001", "D1148" or "loader version"
  ReportedValue value;
  std::string meaning;  // what the checks of the selected row take it for
};

// The values in `report`, in the order the checks read them, each with its meaning for the
// checks of `selected` (the catalogue row of the selected model, whose checks read them).
std::vector<Reading> ReadingsOf(const ModelFacts& selected, const PlcReport& report);

// The model the PLC's answers name: the catalogue models of its ID code, narrowed by the
// registers the checks read ("MR5-R-V4"; "GB5 or GB58" when nothing narrows them), the code
// itself ("0x1234") when the catalogue has no model of it, and empty when no ID came.
std::string ReportedModel(const ModelFacts& selected, const PlcReport& report);

// The firmware generation or the loader version the checks read ("V4.xx", "V2.xx / V3.xx",
// "loader V1.2"); empty when the checks of the model read neither.
std::string ReportedVersion(const ModelFacts& selected, const PlcReport& report);

}  // namespace norvane
