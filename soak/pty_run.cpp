#include "soak/pty_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/core/model_selection.h"
#include "engine/core/shared_state.h"
#include "engine/worker/update_worker.h"
#include "link/posix/serial_link.h"
#include "sim/pty_server.h"
#include "sim/sim_model.h"
#include "soak/quick_operator.h"
#include "soak/retry_budget.h"
#include "soak/verdict.h"
#include "tests/support/scaled_clock.h"

namespace norvane::soak {

namespace {

// The port's symbolic link stands for the COM port and for the USB device alike; it follows
// the PLC to a new pseudo-terminal when it comes back after a disconnect.
class PtyLinks final : public LinkProvider {
 public:
  PtyLinks(std::string path, unsigned timeDivisor) : path_(std::move(path)), divisor_(timeDivisor) {}
  OpenResult OpenComPort(const std::string&) override { return OpenSerialPort(path_, divisor_); }
  OpenResult OpenUsbDevice() override { return OpenSerialPort(path_, divisor_); }

 private:
  std::string path_;
  unsigned divisor_;
};

}  // namespace

RunResult RunUpdateOverPty(const RunPlan& plan, unsigned timeDivisor) {
  const sim::SimConfig config = SimConfigFor(plan);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("norvane-soak-" + std::to_string(::getpid()))).string();
  std::string error;
  auto plc = sim::PtyServer::Open(config, {.linkPath = path}, error);
  RunResult result;
  if (!plc) {
    result.message = "(the simulated PLC could not start: " + error + ")";
    return result;
  }

  SharedState state;
  SelectModel(state, plan.model);
  state.selectedComPort.Set(path);
  state.suppliedImage = plan.image;
  QuickOperator window;
  PtyLinks links(path, timeDivisor);
  testing::ScaledClock clock(timeDivisor);
  BurnParams params{&window, &state, &links, &clock};
  const auto start = std::chrono::steady_clock::now();
  StartBurn(&params);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const sim::SimReport report = plc->Report();
  plc->Stop();

  const sim::SimModel model = *sim::FindSimModel(plan.model);
  const auto length = static_cast<std::uint32_t>(plan.image.size());
  const auto sent = plan.image.first(model.TransferLength(length));
  result.message = window.last;
  result.finalMessages = window.finals;
  result.success = window.lastIcon == MessageIcon::Information && window.finals == 1;
  result.falseSuccess = JudgeSuccess(result.success, report, sent);
  result.virtualTime =
      std::chrono::duration_cast<std::chrono::microseconds>(elapsed) * timeDivisor;
  const int passes = (report.counters.Of(sim::Request::WakeUp) + 4) / 5;
  result.budget = RetryBudget(passes, model.EraseSteps(length), model.Blocks(length));
  result.violations = report.violations;
  result.eraseClosedEarly = report.eraseClosedEarly;
  return result;
}

}  // namespace norvane::soak
