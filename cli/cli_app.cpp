#include "cli/cli_app.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "app/common/window_rules.h"
#include "build_config.h"
#include "cli/cli_links.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/console_operator.h"
#include "cli/history_command.h"
#include "cli/image_file.h"
#include "cli/interrupt.h"
#include "cli/interrupted_line.h"
#include "cli/json_text.h"
#include "cli/listings.h"
#include "cli/parallel_run.h"
#include "cli/progress_reporter.h"
#include "cli/status_text.h"
#include "cli/terminal.h"
#include "cli/trace_option.h"
#include "link/clock.h"
#include "engine/core/model_catalogue.h"
#include "engine/core/model_selection.h"
#include "engine/worker/update_worker.h"
#include "link/port_list.h"
#include "link/system_links.h"
#include "records/path_clash.h"
#include "records/update_recorder.h"

namespace norvane::cli {

namespace {

class Invocation {
 public:
  Invocation(Console& console, const CliOptions& options) : console_(console), o_(options) {}

  // The outcome in words, for stderr when stdout could not take it; empty when the outcome is
  // on stderr already.
  const std::string& Outcome() const { return outcome_; }

  int Usage(const std::string& sentence) {
    console_.Err(sentence);
    if (o_.json) {
      ResultFields fields;
      fields.result = "usage-error";
      fields.exitStatus = kExitUsage;
      fields.message = sentence;
      console_.Out(ResultEvent(fields));
    }
    return kExitUsage;
  }

  int Listings() {
    if (o_.listModels) {
      for (const std::string& line : ModelListing()) console_.Out(line);
    }
    if (o_.listPorts) {
      const auto ports = PortListing();
      for (const std::string& port : ports) console_.Out(port);
      if (ports.empty()) console_.Err("No serial port is present.");
    }
    return kExitSuccess;
  }

  int Update() {
    if (o_.ports.size() > 1) {
      return RunParallel(console_, o_, [this](const std::string& s) { return Usage(s); });
    }
    SharedState state;
    if (o_.model) {
      if (FindModelRow(*o_.model) < 0) {
        return Usage("There is no model named \"" + *o_.model +
                     "\". Give one of the names that --list-models shows, exactly as written.");
      }
      SelectModel(state, *o_.model);
    } else {
      SelectDefaultModel(state, build::kImageBuildName);
    }
    const bool usb = window::PortListIsUsb(state.selectedPLC);
    if (!usb && !o_.port) {
      return Usage("The " + state.selectedPLC +
                   " is connected by a serial port: name it with --port DEVICE (--list-ports "
                   "shows the present ports).");
    }
    window::PickPort(state, usb ? window::kUsbEntry : *o_.port);
    if (o_.port && IsOwnTerminal(*o_.port)) {
      return Usage("The port " + *o_.port +
                   " is the terminal this program runs on, not the PLC's serial port; name the "
                   "PLC's port with --port (--list-ports shows the present ports).");
    }

    if (const std::string clash = records::PathClash(NamedFilesOf(o_, o_.port)); !clash.empty()) {
      return Usage(clash);
    }

    ImageFile image;
    if (o_.imagePath) {
      image = ReadImageFile(*o_.imagePath);
      if (!image.error.empty()) return Usage(image.error);
      state.suppliedImage = std::span<const std::uint8_t>(image.bytes);
    }
    StopRequest stop;
    const ReportStyle style = o_.json               ? ReportStyle::Json
                              : IsTerminal(stderr) ? ReportStyle::LiveBar
                                                   : ReportStyle::Lines;
    ProgressReporter reporter(state, console_, style, TerminalColumns());
    ConsoleOperator window(console_, reporter, stop, o_.yes, o_.json);
    records::UpdateRecorder recorder(
        window, state, std::string(kProgramName), records::kCommandLine, build::kVersion,
        o_.imagePath ? *o_.imagePath : std::string(build::kImageBuildName), HistoryPathOf(o_));
    if (usb && o_.port) recorder.SetPort(*o_.port);

    // From here on a signal stops the run instead of ending the program in the middle of it.
    // The watcher comes before every other thread (the trace's writer, the reporter), so that
    // they all start with the signals blocked and none can be ended by one.
    std::mutex atStopMutex;
    StatusSample atStop;  // the panel when the stop was asked for
    const SignalWatcher watcher([&](int signal) {
      {
        std::lock_guard<std::mutex> lock(atStopMutex);
        atStop = SampleStatus(state);
        recorder.Interrupt(SignalName(signal), InterruptedLine(signal, atStop));
      }
      stop.Request(signal);
    });

    TraceOption trace(o_.trace);  // opened before anything is sent
    if (!trace.Error().empty()) return Usage(trace.Error());

    if (!o_.json) {
      const std::string over = !usb   ? "the serial port " + *o_.port
                               : o_.port ? "the device " + *o_.port + " (in place of the USB search)"
                                         : "the USB device search";
      const std::string with = o_.imagePath ? "the image file " + *o_.imagePath + " (" +
                                                  std::to_string(image.bytes.size()) + " bytes)"
                                            : std::string("the embedded image ") +
                                                  build::kImageBuildName;
      console_.Err("Updating " + state.selectedPLC + " over " + over + " with " + with + ".");
    }

    CliLinkProvider links(trace.Wrap(MakeSystemLinkProvider()), usb ? o_.port : std::nullopt,
                          stop);
    StoppableClock clock(stop);
    BurnParams params{&recorder, &state, &links, &clock};

    reporter.Start();
    StartBurn(&params);  // returns with the link closed
    reporter.Stop();
    // Once the run has ended: a record that could not be kept, whatever its outcome.
    if (const std::string why = recorder.HistoryError(); !why.empty()) {
      console_.Err(HistoryWarning(why));
    }
    if (window.FinalMessage()) trace.Note("final message: " + window.FinalMessage()->text);
    if (recorder.Interrupted()) {
      std::lock_guard<std::mutex> lock(atStopMutex);
      trace.Note("interrupted: " + InterruptedLine(stop.Signal(), atStop));
    }
    trace.Close(console_);

    // The recorder tells whether the stop came first: then the run is reported as interrupted
    // (what the worker said after it only tells of the stop); else its final message, which
    // came before the stop, is the real outcome.
    if (recorder.Interrupted()) {
      std::lock_guard<std::mutex> lock(atStopMutex);
      return Interrupted(stop.Signal(), atStop);
    }
    return Report(window);
  }

 private:
  int Interrupted(int signal, const StatusSample& at) {
    const int status = 128 + signal;
    const std::string line = InterruptedLine(signal, at);
    outcome_ = line;
    if (o_.json) {
      ResultFields fields;
      fields.result = "interrupted";
      fields.exitStatus = status;
      fields.message = line;
      const std::string name = SignalName(signal);
      fields.signal = name;
      console_.Out(ResultEvent(fields));
    } else {
      console_.Out(line);
    }
    return status;
  }

  int Report(const ConsoleOperator& window) {
    const auto& final = window.FinalMessage();
    if (!final) {
      console_.Err("The update ended without a result; run it again, and report this if it "
                   "happens again.");
      return kExitFailure;
    }
    const bool success = final->kind == MessageKind::Success;
    const int status = success ? kExitSuccess : kExitFailure;
    const bool cannotOpen = final->kind == MessageKind::OpenFailure;
    const std::string reason = cannotOpen ? final->reason : std::string();
    outcome_ = final->text;

    if (o_.json) {
      ResultFields fields;
      fields.result = success ? "success" : "failure";
      fields.exitStatus = status;
      fields.message = final->text;
      fields.caption = final->caption;
      fields.hasIcon = true;
      fields.icon = final->icon;
      fields.reason = reason;
      console_.Out(ResultEvent(fields));
    } else {
      console_.Out(final->text);
    }
    if (cannotOpen) {
      console_.Err(reason);
    } else if (!final->reason.empty()) {
      // The link could not be opened again after the reconnect prompt: the handshake that
      // followed had no line to talk over.
      console_.Err("The link could not be opened again after the prompt: " + final->reason);
    }
    return status;
  }

  Console& console_;
  const CliOptions& o_;
  std::string outcome_;
};

// Every line the program meant for stdout must have reached it: a lost final message or result
// object is said on stderr, and a success that nobody could read is not reported as one.
int CheckOutput(Console& console, const Invocation& invocation, int status) {
  const std::string why = console.OutFailure();
  if (why.empty()) return status;
  std::string sentence = "The output could not be written to stdout (" + why + ")";
  sentence += invocation.Outcome().empty() ? "." : "; the update ended with: " + invocation.Outcome();
  console.Err(sentence);
  return status == kExitSuccess ? kExitOutputLost : status;
}

int RunInvocation(Console& console, Invocation& invocation, const ParsedOptions& parsed) {
  if (!parsed.error.empty()) return invocation.Usage(parsed.error);

  const CliOptions& o = parsed.options;
  if (o.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitSuccess;
  }
  if (o.version) {
    console.Out(std::string(kProgramName) + " " + build::kVersion);
    console.Out(std::string("embedded image: ") + build::kImageBuildName);
    console.Out("embedded image SHA-256: " + records::EmbeddedImageSha256());
    SharedState defaults;
    SelectDefaultModel(defaults, build::kImageBuildName);
    console.Out("default model: " + defaults.selectedPLC);
    return kExitSuccess;
  }
  if (o.history) return ShowHistory(console, o);
  if (o.listModels || o.listPorts) return invocation.Listings();
  return invocation.Update();
}

}  // namespace

int RunCli(std::span<const std::string_view> args) {
  // Before anything is opened: a closed standard descriptor would otherwise be taken by the
  // first file the program opens, the serial port included, and get the text meant for it.
  const StandardStreams streams = EnsureStandardStreams();
  if (!streams.filled) return kExitFailure;
  Console console(stdout, stderr);
  if (streams.stdoutClosed) console.OutClosed();
  const ParsedOptions parsed = ParseCliOptions(args);
  Invocation invocation(console, parsed.options);
  return CheckOutput(console, invocation, RunInvocation(console, invocation, parsed));
}

}  // namespace norvane::cli
