// Helpers shared by the simulated PLC's tests: a host-side state for one model, and a
// deterministic image that holds every byte value.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/model_selection.h"
#include "engine/core/shared_state.h"

namespace norvane::sim::testing {

// Every byte value, in an order that a dropped, repeated or reordered byte changes.
inline std::vector<std::uint8_t> TestImage(std::size_t length) {
  std::vector<std::uint8_t> image(length);
  std::uint32_t x = 0x12345678;
  for (auto& b : image) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return image;
}

// The host's state with `model` selected and `image` supplied instead of the embedded one.
inline void SelectForTest(SharedState& state, const char* model,
                          const std::vector<std::uint8_t>& image) {
  SelectModel(state, model);
  state.suppliedImage = std::span<const std::uint8_t>(image);
}

}  // namespace norvane::sim::testing
