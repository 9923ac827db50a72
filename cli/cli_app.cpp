#include "cli/cli_app.h"

#include <cstdio>
#include <string>

#include "build_config.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/history_command.h"
#include "cli/listings.h"
#include "cli/run_plan.h"
#include "cli/station_command.h"
#include "cli/terminal.h"
#include "cli/update_command.h"
#include "cli/usage_error.h"
#include "records/update_recorder.h"
#include "text/json.h"

namespace norvane::cli {

namespace {

int Listings(Console& console, const CliOptions& o) {
  if (o.listModels) {
    for (const std::string& line : ModelListing()) console.Out(line);
  }
  if (o.listPorts) {
    const auto ports = PortListing();
    for (const std::string& port : ports) console.Out(port);
    if (ports.empty()) console.Err("No serial port is present.");
  }
  return kExitSuccess;
}

int Version(Console& console, bool json) {
  if (json) {
    text::Json out;
    out["event"] = "version";
    out["program"] = kProgramName;
    out["version"] = build::kVersion;
    out["image"] = build::kImageBuildName;
    out["imageSha256"] = records::EmbeddedImageSha256();
    out["model"] = DefaultModel();
    console.Out(text::JsonText(out));
    return kExitSuccess;
  }
  console.Out(std::string(kProgramName) + " " + build::kVersion);
  console.Out(std::string("embedded image: ") + build::kImageBuildName);
  console.Out("embedded image SHA-256: " + records::EmbeddedImageSha256());
  console.Out("default model: " + DefaultModel());
  return kExitSuccess;
}

// Every line the program meant for stdout must have reached it: a lost final message or result
// object is said on stderr, and a success that nobody could read is not reported as one.
int CheckOutput(Console& console, const std::string& outcome, int status) {
  const std::string why = console.OutFailure();
  if (why.empty()) return status;
  std::string sentence = "The output could not be written to stdout (" + why + ")";
  sentence += outcome.empty() ? "." : "; the update ended with: " + outcome;
  console.Err(sentence);
  return status == kExitSuccess ? kExitOutputLost : status;
}

int RunInvocation(Console& console, const ParsedOptions& parsed, std::string& outcome) {
  const CliOptions& o = parsed.options;
  if (!parsed.error.empty()) return UsageError(console, o.json, parsed.error);
  if (o.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitSuccess;
  }
  if (o.version) return Version(console, o.json);
  if (o.history) return ShowHistory(console, o);
  if (o.wide) {
    return UsageError(console, o.json,
                      "The option --wide goes with --history: it shows the whole table of the "
                      "history on a terminal.");
  }
  if (o.listModels || o.listPorts) return Listings(console, o);
  if (o.station || o.replugTimeout || o.maxUpdates) return RunStationCommand(console, o);
  return RunUpdate(console, o, outcome);
}

}  // namespace

int RunCli(std::span<const std::string_view> args) {
  // Before anything is opened: a closed standard descriptor would otherwise be taken by the
  // first file the program opens, the serial port included, and get the text meant for it.
  const StandardStreams streams = EnsureStandardStreams();
  if (!streams.filled) return kExitFailure;
  Console console(stdout, stderr);
  if (streams.stdoutClosed) console.OutClosed();
  console.OutOnTerminal(IsTerminal(stdout));
  const ParsedOptions parsed = ParseCliOptions(args);
  std::string outcome;
  const int status = RunInvocation(console, parsed, outcome);
  return CheckOutput(console, outcome, status);
}

}  // namespace norvane::cli
