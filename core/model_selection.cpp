#include "core/model_selection.h"

#include <algorithm>

#include "core/model_catalogue.h"

namespace norvane {

void SelectModel(SharedState& state, std::string_view name) {
  state.selectedPLC.assign(name);
  const int row = FindModelRow(name);
  if (row < 0) return;
  state.selectedPLCIdx = row;
  state.selectedPLCID = plcID[row];
}

int SelectDefaultModel(SharedState& state, std::string_view buildName) {
  const auto names = SortedModelNames();
  const std::string model = ModelFromBuildName(buildName);
  const auto it = std::find(names.begin(), names.end(), model);
  // Not found (an unknown model, or no underscore): the first entry of the sorted list.
  const int position = it == names.end() ? 0 : static_cast<int>(it - names.begin());
  SelectModel(state, names[static_cast<std::size_t>(position)]);
  return position;
}

}  // namespace norvane
