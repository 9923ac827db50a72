// The simulated PLC in process, for fast tests: links that drive the state machine directly
// under a virtual clock. No real waiting happens: a read that cannot be satisfied moves the
// virtual time on by its time-out, a reply comes "later" by moving the clock, and the
// provider's Clock makes the worker's whole-second waits virtual too.
//
//   sim::SimLinkProvider plc(config);          // one simulated PLC
//   BurnParams params{..., &plc, &plc.clock()};
//   StartBurn(&params);
//   EXPECT_EQ(plc.Report().image, expected);   // and plc.Report().violations is empty
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/link.h"
#include "sim/sim_plc.h"

namespace norvane::sim {

struct SimCore;

struct SimLinkOptions {
  // The only COM port name under which the PLC can be opened; unset: any name opens it.
  std::optional<std::string> comPort;
};

// One open link onto the simulated PLC. Closing the link (destroying it) is the host closing
// the port.
class SimLink final : public Link {
 public:
  explicit SimLink(std::shared_ptr<SimCore> core);
  ~SimLink() override;
  SimLink(const SimLink&) = delete;
  SimLink& operator=(const SimLink&) = delete;

  void ConfigureLine(LineProfile profile) override;
  void SetTimeouts(TimeoutProfile profile) override;
  std::size_t Write(std::span<const std::uint8_t> bytes) override;
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  std::size_t DiscardInput() override;
  bool Gone() const override;

 private:
  friend struct SimCore;
  std::shared_ptr<SimCore> core_;
  LineSettings line_;
  TimeoutProfile timeouts_ = TimeoutProfile::Standard;
  bool dead_ = false;  // the PLC's end was closed under it
};

// Opens SimLinks onto one simulated PLC; every open is the host (re)opening the port.
class SimLinkProvider final : public LinkProvider {
 public:
  explicit SimLinkProvider(SimConfig config, SimLinkOptions options = {});
  ~SimLinkProvider() override;

  OpenResult OpenComPort(const std::string& name) override;
  OpenResult OpenUsbDevice() override;

  SimReport Report() const;
  // Whole-second waits that move the virtual clock.
  Clock& clock();
  // Virtual time since the provider was made.
  std::chrono::microseconds Now() const;
  // Every open, in order: "USB" or the COM port name, also those that failed.
  std::vector<std::string> Opens() const;

 private:
  OpenResult Open(bool usb, const std::string& name);
  std::shared_ptr<SimCore> core_;
  SimLinkOptions options_;
};

}  // namespace norvane::sim
