#include "cli/update_command.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "build_config.h"
#include "cli/exit_status.h"
#include "cli/history_command.h"
#include "cli/interrupt.h"
#include "cli/json_text.h"
#include "cli/run_outcome.h"
#include "cli/run_plan.h"
#include "cli/terminal.h"
#include "cli/trace_option.h"
#include "cli/update_run.h"
#include "cli/usage_error.h"
#include "frontend/image_pin.h"
#include "link/system_links.h"
#include "records/update_recorder.h"
#include "text/sha256.h"

namespace norvane::cli {

RunSettings RunSettingsOf(const RunPlan& plan, const CliOptions& o, bool labelled) {
  RunSettings s;
  s.model = plan.model;
  s.usb = plan.usb;
  if (o.imagePath) s.image = std::span<const std::uint8_t>(plan.image.bytes);
  s.imageName = o.imagePath ? *o.imagePath : std::string(build::kImageBuildName);
  s.historyPath = HistoryPathOf(o);
  s.answerAtOnce = o.yes;
  s.json = o.json;
  s.labelled = labelled;
  s.style = o.json ? ReportStyle::Json : ReportStyle::Lines;
  s.identify = o.identify;
  return s;
}

void ShowOnThisTerminal(RunSettings& s) {
  const bool live = s.labelled ? TerminalRedrawsBlocks() : IsTerminal(stderr);
  if (!s.json && live) s.style = ReportStyle::Live;
  s.columns = TerminalColumns();
  s.terminalSize = TerminalSizeNow;
}

OpenedRun OpenRun(Console& console, const CliOptions& o, const OpeningChecks& checks) {
  OpenedRun opened;
  const frontend::ImagePin pin = frontend::PinOf(o.expectSha256,
                                                 std::getenv(frontend::kPinVariable));
  if (!pin.error.empty()) {
    opened.ended = UsageError(console, o.json, pin.error);
    return opened;
  }
  if (checks.beforePlan) {
    if (const std::string why = checks.beforePlan(); !why.empty()) {
      opened.ended = UsageError(console, o.json, why);
      return opened;
    }
  }
  PlannedRun planned = PlanRun(o);
  if (!planned.error.empty()) {
    opened.ended = UsageError(console, o.json, planned.error);
    return opened;
  }
  opened.plan = std::move(planned.plan);
  const RunPlan& plan = opened.plan;
  if (checks.afterPlan) {
    if (const std::string why = checks.afterPlan(plan); !why.empty()) {
      opened.ended = UsageError(console, o.json, why);
      return opened;
    }
  }
  opened.settings = RunSettingsOf(plan, o, checks.everyPlcNamed || plan.Several());
  RunSettings& settings = opened.settings;
  // The image is hashed once for the run: the pin and every record (a station's too) take this
  // digest.
  settings.imageSha256 = ImageSha256Of(plan, o);
  settings.imageRefusal = frontend::PinRefusal(pin, settings.imageSha256, settings.imageName);
  if (!settings.imageRefusal.empty() && !o.identify) {
    opened.ended = RefuseImage(console, o.json, settings.imageRefusal);
    return opened;
  }
  ShowOnThisTerminal(settings);
  return opened;
}

std::string ImageSha256Of(const RunPlan& plan, const CliOptions& o) {
  return o.imagePath ? text::Sha256Hex(plan.image.bytes) : records::EmbeddedImageSha256();
}

int RefuseImage(Console& console, bool json, const std::string& refusal) {
  if (json) {
    ResultFields fields;
    fields.result = "failure";
    fields.exitStatus = kExitFailure;
    fields.message = refusal;
    // The caption and icon every failure's result carries, as the worker's failures do.
    fields.caption = "ERROR";
    fields.hasIcon = true;
    fields.icon = MessageIcon::Error;
    console.Out(JsonText(ResultEvent(fields)));
  } else {
    console.Out(refusal);
  }
  return kExitFailure;
}

int RunUpdate(Console& console, const CliOptions& o, std::string& outcome) {
  OpenedRun opened = OpenRun(console, o);
  if (opened.ended) {
    outcome = opened.settings.imageRefusal;  // the pin's refusal; empty after a usage error
    return *opened.ended;
  }
  const RunPlan& plan = opened.plan;
  RunSettings& settings = opened.settings;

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
  // What a replay of the trace needs besides it: the model, and the image by its SHA-256 only.
  trace.Note("update of " + plan.model + " with the image of SHA-256 " + ImageSha256Of(plan, o));
  if (!o.json) console.Err(Announcement(plan, o));

  std::vector<PlcStart> plcs;
  for (const std::optional<std::string>& port : plan.ports) {
    // A stop wakes every wait of the links at once.
    plcs.push_back({port, MakeSystemLinkProvider(stop.WakeForLinks()), {}, trace.Sink()});
  }
  run.Add(std::move(plcs));
  const std::vector<PlcOutcome> outcomes = run.Finish();
  if (!plan.Several()) SayUnkeptRecord(console, outcomes.front());
  for (const PlcOutcome& plc : outcomes) {
    if (plc.final) trace.Note("final message: " + plc.final->text);
    if (plc.interrupted && !plc.identified) {
      trace.Note("interrupted: " + plc.stopLine);
    }
  }
  trace.Close(console);

  const RunResult result = ReportOutcomes(console, outcomes, stop.Signal(), o.json, plan.Several());
  outcome = result.outcome;
  return result.exitStatus;
}

}  // namespace norvane::cli
