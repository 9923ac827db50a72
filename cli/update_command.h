// The update of the command line: one PLC, or every PLC that --port names at once.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/run_plan.h"
#include "cli/update_run.h"

namespace norvane::cli {

// Checks the options, runs the update and reports it; returns the exit status. `outcome`
// receives the outcome in words, for stderr should stdout not take it (empty when the outcome
// is on stderr already, and after a run of several).
int RunUpdate(Console& console, const CliOptions& options, std::string& outcome);

// The one way from a plan and its options to the settings of its run, for an update, the
// station and the tests: the model, the image, the history, --yes, --json, --identify, and
// whether each PLC is named by its port (`labelled`: several at once, or a station). What the
// terminal shows (the style, the columns) is left as for lines on no terminal: see
// ShowOnThisTerminal.
RunSettings RunSettingsOf(const RunPlan& plan, const CliOptions& options, bool labelled);
// The style and size of the report on this program's terminal: JSON with --json; else live
// where the terminal can show it (a run of one redraws its bar with a carriage return alone,
// the block of labelled PLCs needs a terminal that moves its cursor); else lines.
void ShowOnThisTerminal(RunSettings& settings);

// The opening of every update of the command line, in one order: the pin of the image, then
// `beforePlan`'s refusal, the plan, `afterPlan`'s refusal, the settings and the pin's verdict
// on the image. A refusal ends the update there, said as a usage error (the pin's refusal as
// the update's result, unless the PLCs are only looked at: --identify).
struct OpenedRun {
  std::optional<int> ended;  // the exit status when the update ends before it starts
  RunPlan plan;
  RunSettings settings;  // for this program's terminal
};
struct OpeningChecks {
  std::function<std::string()> beforePlan;               // none: no check
  std::function<std::string(const RunPlan&)> afterPlan;  // none: no check
  // Each PLC is named by its port also when there is one (a station); else when there are
  // several.
  bool everyPlcNamed = false;
};
OpenedRun OpenRun(Console& console, const CliOptions& options, const OpeningChecks& checks = {});

// The SHA-256 of the image the plan would write: the --image file's bytes, or the embedded one.
std::string ImageSha256Of(const RunPlan& plan, const CliOptions& options);

// An update whose image the pin (--expect-sha256) refuses ends with it, before any port is
// opened: the refusal is its final line, and its result object with --json. Returns the status.
int RefuseImage(Console& console, bool json, const std::string& refusal);

}  // namespace norvane::cli
