// Values of the two time-out profiles. A read waits for its whole count at most the read
// total; there is no limit on the gap between two bytes.
#pragma once

#include <chrono>

#include "link/link.h"

namespace norvane {

struct TimeoutValues {
  std::chrono::milliseconds readTotal;
  std::chrono::milliseconds writeTotal;
};

constexpr TimeoutValues TimeoutsOf(TimeoutProfile profile) {
  using std::chrono::milliseconds;
  switch (profile) {
    case TimeoutProfile::WakeUp: return {milliseconds(200), milliseconds(200)};
    case TimeoutProfile::Standard: return {milliseconds(3000), milliseconds(3000)};
    // A reply may come up to 10 s after its frame and still count for it.
    case TimeoutProfile::LateReply: return {milliseconds(7000), milliseconds(3000)};
  }
  return {milliseconds(3000), milliseconds(3000)};
}

}  // namespace norvane
