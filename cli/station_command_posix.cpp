#include <charconv>
#include <cstdlib>
#include <chrono>
#include <optional>
#include <string>

#include "frontend/port_rules.h"
#include "build_config.h"
#include "cli/exit_status.h"
#include "cli/history_command.h"
#include "cli/image_pin.h"
#include "cli/interrupt.h"
#include "cli/json_text.h"
#include "cli/run_plan.h"
#include "cli/station.h"
#include "cli/station_command.h"
#include "cli/terminal.h"
#include "cli/terminal_echo.h"
#include "cli/update_command.h"
#include "cli/usage_error.h"
#include "core/model_catalogue.h"
#include "link/system_links.h"

namespace norvane::cli {

namespace {

constexpr long kLongestReplug = 24L * 60 * 60;  // a day: beyond it no one is coming back
constexpr long kMostUpdates = 1000000;

// A whole number from `lowest` to `highest`; none for anything else.
std::optional<long> WholeNumber(const std::string& text, long lowest, long highest) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < lowest || value > highest) return std::nullopt;
  return value;
}

std::string SerialModelRefusal(const std::string& model) {
  return "The station updates the USB models only; " + model +
         " is reached over a serial port: update it with --port.";
}

// Why the station cannot run with these options; empty when it can.
std::string StationRefusal(const CliOptions& o, const RunPlan& plan, StationSettings& s) {
  if (!o.ports.empty()) {
    return "The option --station finds each PLC by the USB port it is plugged into; leave out "
           "--port.";
  }
  if (o.identify) {
    return "The option --identify looks at the PLCs --port names; it cannot be given with "
           "--station.";
  }
  if (o.trace) {
    return "The option --trace follows one PLC's link; it cannot be given with --station.";
  }
  if (o.yes) {
    return "The option --yes is not needed with --station: each re-plug prompt is answered by "
           "the PLC being unplugged and plugged back in.";
  }
  if (!plan.usb) return SerialModelRefusal(plan.model);
  if (o.replugTimeout) {
    const auto seconds = WholeNumber(*o.replugTimeout, 1, kLongestReplug);
    if (!seconds) {
      return "The option --replug-timeout needs a whole number of seconds from 1 to " +
             std::to_string(kLongestReplug) + ".";
    }
    s.replugTimeout = std::chrono::seconds(*seconds);
  }
  if (o.maxUpdates) {
    const auto n = WholeNumber(*o.maxUpdates, 1, kMostUpdates);
    if (!n) {
      return "The option --max-updates needs a whole number from 1 to " +
             std::to_string(kMostUpdates) + ".";
    }
    s.maxUpdates = static_cast<int>(*n);
  }
  return {};
}

}  // namespace

int RunStationCommand(Console& console, const CliOptions& o) {
  if ((o.replugTimeout || o.maxUpdates) && !o.station) {
    return UsageError(console, o.json,
                      "The options --replug-timeout and --max-updates go with --station.");
  }
  const ImagePin pin = PinOf(o.expectSha256, std::getenv(kPinVariable));
  if (!pin.error.empty()) return UsageError(console, o.json, pin.error);
  // A serial model is the station's refusal, before the plan asks it for a --port.
  if (o.model && FindModelRow(*o.model) >= 0 && !frontend::PortListIsUsb(*o.model)) {
    return UsageError(console, o.json, SerialModelRefusal(*o.model));
  }
  const PlannedRun planned = PlanRun(o);
  if (!planned.error.empty()) return UsageError(console, o.json, planned.error);
  const RunPlan& plan = planned.plan;
  StationSettings s;
  if (const std::string why = StationRefusal(o, plan, s); !why.empty()) {
    return UsageError(console, o.json, why);
  }
  // The pin holds for every update of the station: an image it refuses is not written to any.
  const std::string imageName = o.imagePath ? *o.imagePath : std::string(build::kImageBuildName);
  if (const std::string refusal = PinRefusal(pin, ImageSha256Of(plan, o), imageName);
      !refusal.empty()) {
    return RefuseImage(console, o.json, refusal);
  }
  RunSettings& r = s.run;
  r.model = plan.model;
  r.usb = true;
  if (o.imagePath) r.image = std::span<const std::uint8_t>(plan.image.bytes);
  r.imageName = imageName;
  r.historyPath = HistoryPathOf(o);
  r.json = o.json;
  r.labelled = true;
  // On a terminal the board, redrawn in place below the slot events and results as they come.
  r.style = o.json                  ? ReportStyle::Json
            : TerminalRedrawsBlocks() ? ReportStyle::Live
                                      : ReportStyle::Lines;
  r.columns = TerminalColumns();
  r.terminalSize = TerminalSizeNow;
  s.links = [] { return MakeSystemLinkProvider(); };

  // The watcher before every other thread, as for a run (cli/update_command.cpp).
  frontend::RunStop stop;
  TerminalEchoOff echo;  // while the board is shown
  const bool board = r.style == ReportStyle::Live;
  Station station(console, std::move(s), stop);
  const SignalWatcher watcher([&](int signal) {
    station.Interrupt(signal);
    echo.Restore();  // a second signal ends the program at once
  });
  if (board) echo.TurnOff();
  UsbHotplugMonitor monitor{std::string(build::kUsbVendorId)};
  if (!monitor.Ok()) {
    console.Err(monitor.Error());
    return kExitFailure;
  }
  // Said once the device events are watched: from here on every PLC plugged in is seen.
  if (o.json) {
    console.Out("{\"event\":\"station\",\"state\":\"listening\",\"model\":" +
                JsonString(plan.model) + "}");
  } else {
    console.Err("Station: updating every " + plan.model +
                " plugged into a USB port of this computer; unplug a PLC when its slot says "
                "so. Stop with Ctrl-C.");
  }
  // The PLCs on their cables already are updated first, once the events are watched.
  return station.Run(monitor, monitor.Present()).exitStatus;
}

}  // namespace norvane::cli
