/*
 * Works out from the options what a run will do, and words the line that announces it. PlanRun
 * makes its checks in a fixed order and returns at the first one that fails, with the reason in
 * `error`; the tests of the options come before the image file is read. Announcement relies on
 * what those checks established, so it must be given only a plan whose `error` is empty.
 */
#include "cli/run_plan.h"

#include "build_config.h"
#include "cli/history_command.h"
#include "cli/port_name.h"
#include "cli/terminal.h"
#include "core/model_catalogue.h"
#include "core/model_selection.h"
#include "core/shared_state.h"
#include "frontend/port_rules.h"
#include "records/history.h"
#include "records/path_clash.h"

namespace norvane::cli {

namespace {

// Why two of the ports cannot both be updated; empty when each names a device of its own.
std::string NamedTwice(const std::vector<std::string>& ports) {
  // Each port is compared with the ones before it, so the message names the earlier one first.
  // Equal names are "named twice"; two different names of one device get the other wording.
  for (std::size_t i = 0; i < ports.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (!SameDevice(ports[i], ports[j])) continue;
      const std::string which = ports[i] == ports[j] ? "The port " + ports[i] + " is named twice"
                                                     : "The ports " + ports[j] + " and " +
                                                           ports[i] + " are the same device";
      return which + "; name each PLC's port once.";
    }
  }
  return {};
}

std::string OwnTerminalPort(const std::vector<std::string>& ports) {
  for (const std::string& port : ports) {
    if (IsOwnTerminal(port)) {
      return "The port " + port +
             " is the terminal this program runs on, not the PLC's serial port; name the PLC's "
             "port with --port (--list-ports shows the present ports).";
    }
  }
  return {};
}

// Joins the names with ", " between them: two ports A and B give "A, B".
std::string List(const std::vector<std::string>& ports) {
  std::string list;
  for (const std::string& port : ports) list += (list.empty() ? "" : ", ") + port;
  return list;
}

}  // namespace

// The choice is made on a throwaway SharedState, so no state of a run is touched.
std::string DefaultModel() {
  SharedState defaults;
  SelectDefaultModel(defaults, build::kImageBuildName);
  return defaults.selectedPLC;
}

PlannedRun PlanRun(const CliOptions& o) {
  PlannedRun run;
  RunPlan& plan = run.plan;
  // The check's answer goes straight into `run.error`: an empty one leaves the plan good and the
  // next check runs. The same form is used for the checks below.
  if (run.error = NamedTwice(o.ports); !run.error.empty()) return run;
  if (o.trace && o.ports.size() > 1) {
    run.error = "The option --trace follows the link of one PLC; give it with a single --port.";
    return run;
  }
  // A negative row means that the catalogue has no such name.
  if (o.model && FindModelRow(*o.model) < 0) {
    run.error = "There is no model named \"" + *o.model +
                "\". Give one of the names that --list-models shows, exactly as written.";
    return run;
  }
  plan.model = o.model ? *o.model : DefaultModel();
  // Must be known before the ports are judged: only a USB model may go without one.
  plan.usb = frontend::PortListIsUsb(plan.model);
  if (!plan.usb && o.ports.empty()) {
    run.error = "The " + plan.model +
                " is connected by a serial port: name it with --port DEVICE (--list-ports "
                "shows the present ports).";
    return run;
  }
  if (run.error = OwnTerminalPort(o.ports); !run.error.empty()) return run;
  plan.ports.assign(o.ports.begin(), o.ports.end());
  // An entry without a name stands for the search, so a good plan has at least one entry: the loop
  // below runs for the search too, and Announcement can take the first. The size is then 1, and
  // the run does not count as several.
  if (plan.ports.empty()) plan.ports.emplace_back();  // the USB device search
  // Checked for each port, because the set of named files is worked out with the port.
  for (const std::optional<std::string>& port : plan.ports) {
    if (run.error = records::PathClash(NamedFilesOf(o, port)); !run.error.empty()) return run;
  }
  if (o.imagePath) {
    plan.image = ReadImageFile(*o.imagePath);
    if (run.error = plan.image.error; !run.error.empty()) return run;
  }
  // A history that can take no record is refused now, not found out after the update (a look
  // keeps no record).
  if (const std::string history = HistoryPathOf(o); !o.identify && !history.empty()) {
    if (run.error = records::HistoryPlaceRefusal(history); !run.error.empty()) return run;
  }
  return run;
}

// The byte count comes from the image already read into the plan; the file is not opened again.
std::string Announcement(const RunPlan& plan, const CliOptions& o) {
  const std::string with = o.imagePath
                               ? "the image file " + *o.imagePath + " (" +
                                     std::to_string(plan.image.bytes.size()) + " bytes)"
                               : std::string("the embedded image ") + build::kImageBuildName;
  // An identify writes nothing: it names the image whose fit it judges.
  const std::string verb = o.identify ? "Identifying " : "Updating ";
  const std::string tail = o.identify ? " for " + with + "; nothing is written."
                                      : " with " + with + ".";
  if (plan.Several()) {
    // Several PLCs of a USB model mean that ports were named, as the search makes a single entry;
    // so `o.ports` holds them all and can be listed.
    const std::string over = plan.usb
                                 ? "the devices " + List(o.ports) + " (in place of the USB search)"
                                 : "the serial ports " + List(o.ports);
    return verb + std::to_string(plan.ports.size()) + " " + plan.model + " PLCs at once over " +
           over + tail;
  }
  const std::optional<std::string>& port = plan.ports.front();
  // `*port` is sound for a serial model because PlanRun refuses one without a port. A USB model
  // may have none, so its port is tested first.
  const std::string over = !plan.usb ? "the serial port " + *port
                           : port    ? "the device " + *port + " (in place of the USB search)"
                                     : "the USB device search";
  return verb + plan.model + " over " + over + tail;
}

}  // namespace norvane::cli
