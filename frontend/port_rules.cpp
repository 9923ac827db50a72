/*
 * Decides the port list's kind and its selected position, keeping no state.
 */
#include "frontend/port_rules.h"

#include "core/model_catalogue.h"

namespace norvane::frontend {

bool PortListIsUsb(std::string_view model) { return IsInGroup(model, ModelGroup::UsbModels); }

int StartupPortSelection(std::optional<int> namedPortAt) { return namedPortAt.value_or(0); }

std::optional<int> PortSelectionAfterModelChange(int lastPicked, int entries) {
  // With 3 entries a last pick of 2 is kept; 3 or -1 gives nullopt.
  if (lastPicked >= 0 && lastPicked < entries) return lastPicked;
  return std::nullopt;
}

}  // namespace norvane::frontend
