// The files an update is told to use, checked against each other before any of them is opened
// for writing: a trace that names the history (or the image) would overwrite it, a history that
// names the image would append to it (and the next update would send the altered image), and a
// trace or history that names the port would write into the PLC's line.
#pragma once

#include <optional>
#include <string>

namespace norvane::records {

struct NamedFiles {
  std::optional<std::string> image;    // --image
  std::optional<std::string> trace;    // --trace
  std::optional<std::string> history;  // --history-file, or the usual history
  std::optional<std::string> port;     // the port as named (a device path or a port name)
};

// A sentence for the first two of them that are one file, or for a trace or history that is
// the port; empty when each is a file of its own.
std::string PathClash(const NamedFiles& files);

// The desktop programs' check, before their trace is opened: the trace, the history (the one
// --history-file names, or the usual one) and the port named on their command line.
std::string DesktopPathClash(const std::optional<std::string>& trace,
                             const std::optional<std::string>& historyFile,
                             const std::optional<std::string>& port);

// Whether the two names lead to one file: one device and file number, through links too; two
// names of which neither exists yet are one when they resolve to one path. On Windows, a name
// that is the port's device name is the port.
bool SameFile(const std::string& a, const std::string& b);

// The device path a port name stands for: on Linux a port-list name (ttyUSB0) is /dev/NAME and
// a name with a '/' is a path already; on Windows the name itself (COM3). The command line's
// --port names are read through it too (cli/port_name.h).
std::string DevicePath(const std::string& port);

// Whether `path` names the serial port `port` (a device path, or a port-list name that stands
// for /dev/NAME or \\.\NAME).
bool IsThePort(const std::string& path, const std::string& port);

}  // namespace norvane::records
