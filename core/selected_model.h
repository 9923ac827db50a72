// The selected model as the protocol operations test it: the catalogue row the selection names.
#pragma once

#include <string_view>

#include "core/model_catalogue.h"
#include "core/shared_state.h"

namespace norvane {

// plcList[state.selectedPLCIdx]; the empty name (a member of no group) for a row outside the
// catalogue, so that a bad index cannot read outside the table.
inline std::string_view SelectedModel(const SharedState& state) {
  if (state.selectedPLCIdx < 0 || state.selectedPLCIdx >= kModelCount) return {};
  return plcList[state.selectedPLCIdx];
}

// The catalogue row the selection names, or the facts of a model outside the catalogue.
inline const ModelFacts& SelectedFacts(const SharedState& state) {
  return ModelRowFacts(state.selectedPLCIdx);
}

inline bool SelectedIn(const SharedState& state, ModelGroup group) {
  return InGroup(SelectedFacts(state), group);
}

}  // namespace norvane
