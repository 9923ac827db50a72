// Helpers shared by the simulated PLC's tests: a host-side state for one model, and the tests'
// deterministic image.
#pragma once

#include <cstdint>
#include <vector>

#include "core/model_selection.h"
#include "core/shared_state.h"
#include "tests/support/test_image.h"

namespace norvane::sim::testing {

// The tests' deterministic image: every byte value from 256 bytes on.
using testkit::TestImage;

// The host's state with `model` selected and `image` supplied instead of the embedded one.
inline void SelectForTest(SharedState& state, const char* model,
                          const std::vector<std::uint8_t>& image) {
  SelectModel(state, model);
  state.suppliedImage = std::span<const std::uint8_t>(image);
}

}  // namespace norvane::sim::testing
