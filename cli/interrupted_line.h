// The operator's last line after a stop: what the PLC may hold now, and what to do.
#pragma once

#include <string>

#include "cli/status_text.h"

namespace norvane::cli {

// `at` is the panel as it stood when the stop was asked for; `usb`: the model is a USB one, whose
// loader restarts when it is unplugged and plugged back in (the others are powered off and on).
std::string InterruptedLine(int signal, const StatusSample& at, bool usb);

}  // namespace norvane::cli
