#include "cli/help_words.h"

namespace norvane::cli {

const HelpWords& PlatformHelpWords() {
  static constexpr HelpWords kWords{
      R"(  --port DEVICE    serial device to use: a path (/dev/ttyUSB0, /dev/pts/3) or a
                   port-list name (ttyUSB0). For a USB model it replaces the USB
                   device search. Without it, a USB model uses the USB device
                   search; any other model needs --port.
                   Give it again for each further PLC: all of them are updated
                   at the same time (a line per PLC, one result line each and a
                   summary; a USB model then opens each named device in place
                   of the search: give /dev/serial/by-path/... names)
)",
      R"(                   $XDG_STATE_HOME/norvane-fwupdate/history.jsonl
                   (~/.local/state/norvane-fwupdate/history.jsonl without
                   XDG_STATE_HOME).
)",
      R"(128 + the signal's number
when SIGINT, SIGTERM or SIGHUP stopped the update (a second one changes nothing:
the record is kept and the port released first).
)",
      R"(  norvane-fwupdate-cli --model TN5 --port /dev/ttyUSB0
  norvane-fwupdate-cli --port /dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0
  norvane-fwupdate-cli --history --history-file ~/line-3.jsonl
)"};
  return kWords;
}

}  // namespace norvane::cli
