#include "cli/station_command.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "build_config.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/json_text.h"
#include "cli/run_plan.h"
#include "cli/station.h"
#include "cli/terminal.h"
#include "cli/terminal_echo.h"
#include "cli/update_command.h"
#include "cli/usage_error.h"
#include "core/model_catalogue.h"
#include "frontend/port_rules.h"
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
  StationSettings s;
  OpenedRun opened =
      OpenRun(console, o,
              {// A serial model is the station's refusal, before the plan asks it for a --port.
               .beforePlan =
                   [&o] {
                     return o.model && FindModelRow(*o.model) >= 0 &&
                                    !frontend::PortListIsUsb(*o.model)
                                ? SerialModelRefusal(*o.model)
                                : std::string();
                   },
               .afterPlan = [&](const RunPlan& plan) { return StationRefusal(o, plan, s); },
               // Every slot is named; on a terminal the board is redrawn in place below the slot
               // events and results as they come.
               .everyPlcNamed = true});
  if (opened.ended) return *opened.ended;  // the pin holds for every update of the station
  const RunPlan& plan = opened.plan;
  s.run = std::move(opened.settings);
  // The watcher before every other thread, as for a run (cli/update_command.cpp).
  frontend::RunStop stop;
  // A stop wakes every wait of the links at once.
  s.links = [&stop] { return MakeSystemLinkProvider(stop.WakeForLinks()); };
  TerminalEchoOff echo;  // while the board is shown
  const bool board = s.run.style == ReportStyle::Live;
  Station station(console, std::move(s), stop);
  const SignalWatcher watcher([&](int signal) {
    station.Interrupt(signal);
    echo.Restore();
  });
  if (board) echo.TurnOff();
  UsbHotplugMonitor monitor{std::string(build::kUsbVendorId)};
  if (!monitor.Ok()) {
    console.Err(monitor.Error());
    return kExitFailure;
  }
  // Said once the device events are watched: from here on every PLC plugged in is seen.
  if (o.json) {
    text::Json listening;
    listening["event"] = "station";
    listening["state"] = "listening";
    listening["model"] = plan.model;
    console.Out(JsonText(listening));
  } else {
    console.Err("Station: updating every " + plan.model +
                " plugged into a USB port of this computer; unplug a PLC when its slot says "
                "so. Stop with Ctrl-C.");
  }
  // The PLCs on their cables already are updated first, once the events are watched.
  return station.Run(monitor, monitor.Present()).exitStatus;
}

}  // namespace norvane::cli
