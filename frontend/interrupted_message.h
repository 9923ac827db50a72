// What the record of an update stopped by the window says: how it was stopped, what the PLC may
// hold now, and what to do. The same sentences as the command line's for a signal.
#pragma once

#include <cstdint>
#include <string>

namespace norvane::frontend {

// The cause noted in the record for a close of the window during a run.
inline constexpr char kClosedCause[] = "window closed";

// `by` says what stopped it ("closing the window", "SIGTERM"); `phase` and `progress` are the
// panel's when the stop was asked for, and `lastCheck` whether the transfer had been
// acknowledged whole and only the last check was under way (SharedState::lastCheck); `usb`
// gives the USB model's remedy (unplug and plug back in) in place of the power cycle.
std::string InterruptedMessage(const std::string& by, std::int32_t phase, std::int32_t progress,
                               bool lastCheck = false, bool usb = false);

}  // namespace norvane::frontend
