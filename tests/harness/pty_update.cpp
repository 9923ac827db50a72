/*
 * Runs one image transfer from the update worker to a simulated PLC across a real pseudo-terminal.
 * UpdateOverPty opens the PLC's server first, then fills the shared state and hands it to
 * StartBurn with the links and a clock. Both ways of opening a device lead to the server's one
 * symbolic link. The PLC's report and the bytes it should have received go back to the caller for
 * the verdict.
 */
#include "tests/harness/pty_update.h"

#include <unistd.h>

#include <filesystem>
#include <utility>

#include "core/model_selection.h"
#include "core/shared_state.h"
#include "engine/update_worker.h"
#include "link/posix/serial_link.h"
#include "sim/sim_model.h"
#include "tests/support/scaled_clock.h"

namespace norvane::soak {

namespace {

// The port's symbolic link stands for the COM port and for the USB device alike; it follows
// the PLC to a new pseudo-terminal when it comes back after a disconnect.
class PtyLinks final : public LinkProvider {
 public:
  PtyLinks(std::string path, unsigned timeDivisor)
      : path_(std::move(path)), divisor_(timeDivisor) {}
  OpenResult OpenComPort(const std::string&) override { return OpenSerialPort(path_, divisor_); }
  OpenResult OpenUsbDevice() override { return OpenSerialPort(path_, divisor_); }

 private:
  std::string path_;
  unsigned divisor_;
};

}  // namespace

PtyUpdate UpdateOverPty(const PtyUpdateSetup& setup) {
  PtyUpdate run;
  std::string name = setup.name;
  for (char& c : name) {
    if (c == '/') c = '-';  // parameterised test names hold a '/'
  }
  // The process id keeps test programs running side by side apart; within one process only the
  // name does, and "a/b" and "a-b" give the same path.
  run.port = (std::filesystem::temp_directory_path() /
              ("norvane-pty-" + std::to_string(::getpid()) + "-" + name))
                 .string();
  sim::SimConfig config = setup.plc;
  config.model = setup.model;
  config.expectedImage = setup.image;
  auto plc = sim::PtyServer::Open(config, {.linkPath = run.port}, run.error);
  if (!plc) return run;
  run.started = true;
  if (setup.started) setup.started(*plc);

  SharedState ownState;
  SharedState& state = setup.state != nullptr ? *setup.state : ownState;
  SelectModel(state, setup.model);
  state.selectedComPort.Set(run.port);
  state.suppliedImage = setup.image;
  PtyLinks links(run.port, setup.timeDivisor);
  testing::ScaledClock scaled(setup.timeDivisor);
  BurnParams params{setup.window, &state, &links, setup.clock != nullptr ? setup.clock : &scaled};
  const auto start = std::chrono::steady_clock::now();
  StartBurn(&params);
  run.elapsed = std::chrono::steady_clock::now() - start;
  run.report = plc->Report();
  plc->Stop();

  // `sent` is a view into the caller's image, which must therefore outlive the result. A model the
  // simulator does not know leaves it at the whole image.
  const auto length = static_cast<std::uint32_t>(setup.image.size());
  const auto model = sim::FindSimModel(setup.model);
  run.sent = model ? setup.image.first(model->TransferLength(length)) : setup.image;
  return run;
}

}  // namespace norvane::soak
