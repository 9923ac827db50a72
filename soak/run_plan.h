// What one soak run plays: the model, the mode the PLC starts in, the image, and the faults the
// simulated PLC injects, all drawn from the soak's seeded random numbers.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "sim/sim_config.h"

namespace norvane::soak {

// The kinds of fault a run may carry; a run has none, one, two or three. Late replies (beyond
// the time-out) and stray bytes are drawn only when asked for.
enum class FaultType { Drop, Nak, CorruptLrc, FlashError, Disconnect, LateReply, StrayBytes };
const char* FaultTypeName(FaultType type);

struct RunPlan {
  std::string model;
  sim::PlcMode startMode = sim::PlcMode::Application;
  std::span<const std::uint8_t> image;
  std::vector<sim::FaultRule> faults;
  std::vector<sim::BlockFault> blockFaults;
  std::vector<FaultType> types;  // one per injected fault
  // In process: the simulated PLC's line at its real rate, so that its replies leave one after
  // the other in the order of the frames, as a PLC sends them, each taking its wire time.
  bool paced = false;
};

// `source` holds at least as many bytes as the largest image; a random image is a slice of it.
// A full run updates BT600 with all of `source`.
// A late reply arrives 3001 ms to `lateUntil` after its request.
struct ExtraFaults {
  bool lateReplies = false;
  std::chrono::milliseconds lateUntil{9000};
  bool strayBytes = false;
  bool paced = false;  // see RunPlan::paced
};
RunPlan DrawRun(std::mt19937_64& random, std::span<const std::uint8_t> source,
                std::uint32_t maxImage, bool full, const ExtraFaults& extra = {});

// The simulated PLC that plays the run: its model, start mode, expected image and faults.
sim::SimConfig SimConfigFor(const RunPlan& plan);

}  // namespace norvane::soak
