// Selecting the model: by name, and the default model derived from the image build name.
#pragma once

#include <string_view>

#include "core/shared_state.h"

namespace norvane {

// selectedPLC receives `name`; the row look-up sets selectedPLCID and selectedPLCIdx from the
// matching row. No matching row leaves those two unchanged.
void SelectModel(SharedState& state, std::string_view name);

// The default model at start-up: the model part of `buildName` when it names a row, otherwise
// the first entry of the sorted model list. Returns the position of the selected entry in
// SortedModelNames().
int SelectDefaultModel(SharedState& state, std::string_view buildName);

}  // namespace norvane
