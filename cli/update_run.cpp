#include "cli/update_run.h"

#include <utility>

#include "build_config.h"
#include "cli/cli_options.h"
#include "cli/identify_report.h"
#include "cli/interrupted_line.h"
#include "frontend/port_rules.h"
#include "records/update_recorder.h"

namespace norvane::cli {

UpdateRun::UpdateRun(Console& console, RunSettings settings, frontend::RunStop& stop,
                     std::function<void(const PlcOutcome&)> onEnded)
    : settings_(std::move(settings)),
      onEnded_(std::move(onEnded)),
      reporter_(console, settings_.style, settings_.columns, settings_.labelled,
                settings_.liveBlock, settings_.terminalSize),
      desk_{console, stop, settings_.answerAtOnce, settings_.json, {}},
      // The run's part of the settings.
      run_(static_cast<const frontend::RunSettings&>(settings_), std::string(kProgramName),
           records::kCommandLine, stop, *this, [this](const frontend::PlcEnd& end) {
             if (onEnded_) onEnded_(OutcomeOf(end));
           }) {}

UpdateRun::~UpdateRun() { Finish(); }

std::vector<Operator*> UpdateRun::Start(const std::vector<frontend::RunPlc>& plcs,
                                        std::vector<PlcStart>& /*starts*/) {
  std::vector<ProgressReporter::NewPlc> followed;
  for (const frontend::RunPlc& plc : plcs) followed.push_back({plc.label, plc.state});
  // The timers start; an identify has none.
  const std::vector<PlcProgress*> progress =
      settings_.identify ? std::vector<PlcProgress*>(plcs.size(), &notFollowed_)
                         : reporter_.Add(followed);
  std::vector<Operator*> windows;
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < plcs.size(); ++i) {
    auto shown = std::make_unique<Shown>();
    shown->window = std::make_unique<ConsoleOperator>(desk_, reporter_, *progress[i], plcs[i].label,
                                                      plcs[i].answeredAround);
    windows.push_back(shown->window.get());
    shown_.push_back(std::move(shown));
  }
  return windows;
}

frontend::Interruption UpdateRun::Stopped(int signal, const frontend::RunPlc& plc) {
  const StatusSample at = SampleStatus(*plc.state);
  const std::string line = InterruptedLine(signal, at, settings_.usb);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_[plc.index]->atStop = at;
    shown_[plc.index]->stopLine = line;
  }
  return {SignalName(signal), line};
}

std::vector<PlcOutcome> UpdateRun::Finish() {
  const std::vector<frontend::PlcEnd> ends = run_.Finish();
  reporter_.Stop();
  std::vector<PlcOutcome> outcomes;
  for (const frontend::PlcEnd& end : ends) outcomes.push_back(OutcomeOf(end));
  return outcomes;
}

PlcOutcome UpdateRun::OutcomeOf(const frontend::PlcEnd& end) {
  const frontend::RunPlc& plc = end.plc;
  PlcOutcome outcome;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const Shown& shown = *shown_[plc.index];
    outcome = {plc.label,
               shown.window->FinalMessage(),
               end.interrupted,
               shown.atStop,
               shown.stopLine,
               end.historyError,
               {}};
  }
  if (end.identified) {
    Identification found = *end.identified;
    // The pin ends the update before anything else would.
    if (!settings_.imageRefusal.empty()) {
      found.mayWrite = false;
      found.message = settings_.imageRefusal;
    }
    const std::string port = plc.port.value_or(std::string(frontend::kUsbEntry));
    const IdentifyFacts facts{port, plc.state->selectedPLCIdx, settings_.imageName, &found};
    outcome.identified = PlcOutcome::Identified{IdentifyLine(facts), IdentifyEvent(facts),
                                                found.mayWrite};
  }
  return outcome;
}

}  // namespace norvane::cli
