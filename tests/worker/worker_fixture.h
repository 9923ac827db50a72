// What the worker tests share: the recording Operator, a clock that records the worker's
// waits, test images, and one update run against the simulated PLC in process (virtual time).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "engine/operator.h"
#include "link/clock.h"
#include "sim/sim_config.h"
#include "sim/sim_link.h"
#include "tests/support/recording_operator.h"
#include "tests/support/test_image.h"

namespace norvane::testing {

// The recording Operator and its Box: tests/support/recording_operator.h.

// Forwards the waits to `inner` and records them as "wait:<seconds>".
class RecordingClock final : public Clock {
 public:
  RecordingClock(Clock& inner, std::vector<std::string>& events) : inner_(inner), events_(events) {}
  void SleepSeconds(unsigned seconds) override;

 private:
  Clock& inner_;
  std::vector<std::string>& events_;
};

// The tests' deterministic image (every byte value from 256 bytes on).
using testkit::TestImage;

// The image linked into the program.
std::span<const std::uint8_t> EmbeddedImage();

// One update of `model` on `port` ("USB" for the USB models): the PLC configured by `plc`
// (its model set to `model`; its expected image set to what is sent when `image` is given).
struct UpdateRun {
  std::vector<std::string> events;
  std::vector<Box> boxes;
  int timerStops = 0;
  std::optional<bool> startEnabled;
  std::vector<std::int32_t> valuesAtStart;
  std::vector<std::string> opens;
  sim::SimReport report;
  // The shared state after the run.
  std::int32_t flashStatus = -1, progress = -1, errCounter = -1, totalErrCounter = -1,
               elapsedTime = -1;
  bool linkOpenAfter = true;
  bool imageHeldAfter = true;
};

struct UpdateSetup {
  std::string model;
  std::string port = "COM7";
  sim::SimConfig plc;
  std::optional<std::span<const std::uint8_t>> image;  // unset: the embedded image
  sim::SimLinkOptions links;
  std::function<void(SharedState&, const Box&)> onBox;
  // Runs StartBurn on this state when given (a second run on the same state).
  SharedState* state = nullptr;
  LinkProvider* provider = nullptr;  // used instead of the simulated PLC when given
};

UpdateRun RunUpdate(UpdateSetup setup);

}  // namespace norvane::testing
