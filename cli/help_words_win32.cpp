#include "cli/help_words.h"

namespace norvane::cli {

const HelpWords& PlatformHelpWords() {
  static constexpr HelpWords kWords{
      R"(  --port DEVICE    serial port to use, as the port list names it (COM3,
                   COM12). For a USB model it replaces the USB device search.
                   Without it, a USB model uses the USB device search; any
                   other model needs --port.
                   Give it again for each further PLC: all of them are updated
                   at the same time (a line per PLC, one result line each and a
                   summary)
)",
      R"(                   %LOCALAPPDATA%\Norvane\fwupdate\history.jsonl.
)",
      R"(130 when Ctrl-C stopped
the update, 149 for Ctrl-Break (a second one changes nothing). Closing
the console window stops the update too (143), and its record is kept.
)",
      R"(  norvane-fwupdate-cli --model TN5 --port COM3
  norvane-fwupdate-cli --model TN5 --port COM3 --port COM4 --yes --json
  norvane-fwupdate-cli --port COM12 --trace %TEMP%\tn5-trace.txt
  norvane-fwupdate-cli --history --history-file D:\line-3\history.jsonl
)"};
  return kWords;
}

}  // namespace norvane::cli
