#include "cli/update_command.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "build_config.h"
#include "cli/exit_status.h"
#include "cli/history_command.h"
#include "cli/image_pin.h"
#include "cli/interrupt.h"
#include "cli/interrupted_line.h"
#include "cli/json_text.h"
#include "cli/run_outcome.h"
#include "cli/run_plan.h"
#include "cli/terminal.h"
#include "cli/trace_option.h"
#include "cli/update_run.h"
#include "cli/usage_error.h"
#include "link/system_links.h"
#include "text/sha256.h"
#include "records/update_recorder.h"

namespace norvane::cli {

namespace {

RunSettings SettingsOf(const RunPlan& plan, const CliOptions& o) {
  RunSettings s;
  s.model = plan.model;
  s.usb = plan.usb;
  if (o.imagePath) s.image = std::span<const std::uint8_t>(plan.image.bytes);
  s.imageName = o.imagePath ? *o.imagePath : std::string(build::kImageBuildName);
  s.historyPath = HistoryPathOf(o);
  s.answerAtOnce = o.yes;
  s.json = o.json;
  s.labelled = plan.Several();
  // A run of one redraws its bar with a carriage return alone; the block of a run of several
  // needs a terminal that moves its cursor.
  const bool live = plan.Several() ? TerminalRedrawsBlocks() : IsTerminal(stderr);
  s.style = o.json ? ReportStyle::Json : live ? ReportStyle::Live : ReportStyle::Lines;
  s.columns = TerminalColumns();
  s.terminalSize = TerminalSizeNow;
  s.identify = o.identify;
  return s;
}

}  // namespace

std::string ImageSha256Of(const RunPlan& plan, const CliOptions& o) {
  return o.imagePath ? text::Sha256Hex(plan.image.bytes) : records::EmbeddedImageSha256();
}

int RefuseImage(Console& console, bool json, const std::string& refusal) {
  if (json) {
    ResultFields fields;
    fields.result = "failure";
    fields.exitStatus = kExitFailure;
    fields.message = refusal;
    console.Out(ResultEvent(fields));
  } else {
    console.Out(refusal);
  }
  return kExitFailure;
}

int RunUpdate(Console& console, const CliOptions& o, std::string& outcome) {
  const ImagePin pin = PinOf(o.expectSha256, std::getenv(kPinVariable));
  if (!pin.error.empty()) return UsageError(console, o.json, pin.error);
  const PlannedRun planned = PlanRun(o);
  if (!planned.error.empty()) return UsageError(console, o.json, planned.error);
  const RunPlan& plan = planned.plan;
  RunSettings settings = SettingsOf(plan, o);
  settings.imageRefusal = PinRefusal(pin, ImageSha256Of(plan, o), settings.imageName);
  if (!settings.imageRefusal.empty() && !o.identify) {
    outcome = settings.imageRefusal;
    return RefuseImage(console, o.json, settings.imageRefusal);
  }

  // From here on a signal stops the run instead of ending the program in the middle of it.
  // The watcher comes before every other thread (the trace's writer, the reporter, the
  // workers), so that they all start with the signals blocked and none can be ended by one.
  frontend::RunStop stop;
  UpdateRun run(console, std::move(settings), stop);
  const SignalWatcher watcher([&](int signal) {
    run.Interrupt(signal);
    stop.Request(signal);
  });

  TraceOption trace(o.trace);  // opened before anything is sent; --trace has one PLC
  if (!trace.Error().empty()) return UsageError(console, o.json, trace.Error());
  if (!o.json) console.Err(Announcement(plan, o));

  std::vector<PlcStart> plcs;
  for (const std::optional<std::string>& port : plan.ports) {
    plcs.push_back({port, MakeSystemLinkProvider(), {}, trace.Sink()});
  }
  run.Add(std::move(plcs));
  const std::vector<PlcOutcome> outcomes = run.Finish();
  if (!plan.Several()) SayUnkeptRecord(console, outcomes.front());
  for (const PlcOutcome& plc : outcomes) {
    if (plc.final) trace.Note("final message: " + plc.final->text);
    if (plc.interrupted && !plc.identified) {
      trace.Note("interrupted: " + InterruptedLine(stop.Signal(), plc.atStop));
    }
  }
  trace.Close(console);

  const RunResult result = ReportOutcomes(console, outcomes, stop.Signal(), o.json, plan.Several());
  outcome = result.outcome;
  return result.exitStatus;
}

}  // namespace norvane::cli
