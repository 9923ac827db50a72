#include "frontend/status_fields.h"

#include <cstdio>
#include <iterator>

#include "core/shared_state.h"

namespace norvane::panel {

namespace {
constexpr const char* kPhaseWords[] = {"Idle", "Erasing", "Programming"};
static_assert(kIdle == 0 && kErasing == 1 && kProgramming == 2,
              "the phase words are indexed by flashStatus");
}  // namespace

const char* PhaseWord(std::int32_t phase) {
  if (phase < 0 || phase >= static_cast<std::int32_t>(std::size(kPhaseWords))) return nullptr;
  return kPhaseWords[phase];
}

std::string Number3(std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d", static_cast<int>(value));
  return text;
}

std::string CounterText(std::int32_t errCounter, std::int32_t totalErrCounter) {
  char text[64];
  std::snprintf(text, sizeof text, "# of Error/Total Error: %d/%d", static_cast<int>(errCounter),
                static_cast<int>(totalErrCounter));
  return text;
}

}  // namespace norvane::panel
