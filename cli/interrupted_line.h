// The operator's last line after a stop: what the PLC may hold now, and what to do.
#pragma once

#include <string>

#include "cli/status_text.h"

namespace norvane::cli {

// `at` is the panel as it stood when the stop was asked for.
std::string InterruptedLine(int signal, const StatusSample& at);

}  // namespace norvane::cli
