/*
 * Answers which kind of entries the port list holds and which position it selects.
 */
#include "app/common/window_rules.h"

#include "engine/core/model_catalogue.h"

namespace norvane::window {

bool PortListIsUsb(std::string_view model) { return IsInGroup(model, ModelGroup::UsbModels); }

int StartupPortSelection(std::optional<int> namedPortAt) { return namedPortAt.value_or(0); }

std::optional<int> PortSelectionAfterModelChange(int lastPicked, int entries) {
  // With 3 entries a last pick of 2 is kept; 3 or -1 selects nothing.
  if (lastPicked >= 0 && lastPicked < entries) return lastPicked;
  return std::nullopt;
}

}  // namespace norvane::window
