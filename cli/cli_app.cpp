#include "cli/cli_app.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "build_config.h"
#include "cli/cli_links.h"
#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/console_operator.h"
#include "cli/image_file.h"
#include "cli/json_text.h"
#include "cli/listings.h"
#include "cli/progress_reporter.h"
#include "cli/terminal.h"
#include "engine/clock.h"
#include "engine/model_catalogue.h"
#include "engine/model_selection.h"
#include "engine/update_worker.h"
#include "link/port_list.h"
#include "link/system_links.h"

namespace norvane::cli {

namespace {

constexpr std::string_view kCannotOpenPrefix = "CANNOT open ";

class Invocation {
 public:
  Invocation(Console& console, const CliOptions& options) : console_(console), o_(options) {}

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
      const auto ports = ListSerialPorts();
      for (const std::string& port : ports) console_.Out(port);
      if (ports.empty()) console_.Err("No serial port is present.");
    }
    return kExitSuccess;
  }

  int Update() {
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
    const bool usb = IsInGroup(state.selectedPLC, ModelGroup::UsbModels);
    if (!usb && !o_.port) {
      return Usage("The " + state.selectedPLC +
                   " is connected by a serial port: name it with --port DEVICE (--list-ports "
                   "shows the present ports).");
    }
    state.selectedComPort.Set(usb ? "USB" : *o_.port);

    ImageFile image;
    if (o_.imagePath) {
      image = ReadImageFile(*o_.imagePath);
      if (!image.error.empty()) return Usage(image.error);
      state.suppliedImage = std::span<const std::uint8_t>(image.bytes);
    }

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

    CliLinkProvider links(MakeSystemLinkProvider(), usb ? o_.port : std::nullopt);
    const ReportStyle style = o_.json               ? ReportStyle::Json
                              : IsTerminal(stderr) ? ReportStyle::LiveBar
                                                   : ReportStyle::Lines;
    ProgressReporter reporter(state, console_, style, TerminalColumns());
    ConsoleOperator window(console_, reporter, std::cin, o_.yes, o_.json);
    BurnParams params{&window, &state, &links, &SystemClock()};

    reporter.Start();
    StartBurn(&params);
    reporter.Stop();

    return Report(window, links);
  }

 private:
  int Report(const ConsoleOperator& window, const CliLinkProvider& links) {
    const auto& final = window.FinalMessage();
    if (!final) {
      console_.Err("The update ended without a result; run it again, and report this if it "
                   "happens again.");
      return kExitFailure;
    }
    const bool success = final->icon == MessageIcon::Information;
    const int status = success ? kExitSuccess : kExitFailure;
    const std::string& failure = links.LastFailure();
    const bool cannotOpen = std::string_view(final->text).starts_with(kCannotOpenPrefix);
    const std::string reason = cannotOpen ? failure : std::string();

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
    } else if (!failure.empty()) {
      // The link could not be opened again after the reconnect prompt: the handshake that
      // followed had no line to talk over.
      console_.Err("The link could not be opened again after the prompt: " + failure);
    }
    return status;
  }

  Console& console_;
  const CliOptions& o_;
};

}  // namespace

int RunCli(std::span<const std::string_view> args) {
  Console console(stdout, stderr);
  const ParsedOptions parsed = ParseCliOptions(args);
  Invocation invocation(console, parsed.options);
  if (!parsed.error.empty()) return invocation.Usage(parsed.error);

  const CliOptions& o = parsed.options;
  if (o.help) {
    std::fputs(UsageText().c_str(), stdout);
    return kExitSuccess;
  }
  if (o.version) {
    console.Out(std::string(kProgramName) + " " + build::kVersion);
    console.Out(std::string("embedded image: ") + build::kImageBuildName);
    SharedState defaults;
    SelectDefaultModel(defaults, build::kImageBuildName);
    console.Out("default model: " + defaults.selectedPLC);
    return kExitSuccess;
  }
  if (o.listModels || o.listPorts) return invocation.Listings();
  return invocation.Update();
}

}  // namespace norvane::cli
