// What an update of the command line is to do, worked out from its options before anything is
// opened: the model, each PLC's port and the image, each checked once for 1..N PLCs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/image_file.h"

namespace norvane::cli {

struct RunPlan {
  std::string model;
  bool usb = false;  // the model's port list is the USB entry
  // One entry per PLC, in the order named; none (a USB model without --port): the USB device
  // search.
  std::vector<std::optional<std::string>> ports;
  ImageFile image;  // the bytes of --image; empty without it
  // Several PLCs at once: each is named by its port in every line and object.
  bool Several() const { return ports.size() > 1; }
};

struct PlannedRun {
  RunPlan plan;
  std::string error;  // the usage error that stops the run; empty when it can go ahead
};

// The plan for `options`, or why the update cannot be carried out as given: a port named twice,
// --trace with several ports, an unknown model, a serial model without --port, the program's
// own terminal as a port, two named files that are one, an image file that cannot serve.
PlannedRun PlanRun(const CliOptions& options);

// The model of the embedded image's build name, as the desktop program chooses it.
std::string DefaultModel();

// The line on stderr that says what the run updates, over what, and with which image.
std::string Announcement(const RunPlan& plan, const CliOptions& options);

}  // namespace norvane::cli
