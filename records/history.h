// The local history of updates: one JSON object per line, one line per update, appended when
// the update ends. Several programs may append to the same file at once (a parallel run, a
// window and a command line): each takes the file's lock for its append, and each record goes
// out in one write and is flushed to disk before the append returns, so records never
// interleave and a reported result is on disk. A record is whole or absent: one the disk could
// take only in part is cut off again, and a record never starts on a line that an earlier
// program left unfinished.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::records {

struct HistoryRecord {
  std::string start;     // UTC, "2026-12-23T20:31:05Z"
  std::string end;       // UTC, when the final message came
  std::string program;   // "norvane-fwupdate-cli", "norvane-fwupdate", ...
  std::string frontEnd;  // which front end made it: kCommandLine, kLinuxWindow, kWindowsWindow
  std::string version;   // the program's version
  std::string host;      // the computer's name
  std::string port;      // the port as named: "/dev/ttyUSB0", "COM3", "USB"
  std::string model;     // the selected model
  // What the PLC reported before it was written, as the model checks read it: its model
  // ("MR5-KW5-V4", or its ID code when the catalogue has none of it) and its firmware
  // generation or loader version ("V4.xx", "loader V1.2"). Empty when it did not say
  // (no answer, no version read for its model); records from before they were kept read as
  // empty too.
  std::string plcModel;
  std::string plcVersion;
  std::string image;  // the image's build name, or the image file given
  std::uint64_t imageLength = 0;
  std::string imageSha256;  // 64 lower-case hexadecimal digits
  std::string message;      // the final message, as shown
  // What the message does not say of why the update ended: the system's reason the link could
  // not be opened (busy, refused, missing), or a station's PLC unplugged during its update.
  std::string reason;
  bool success = false;
  double elapsedSeconds = 0;
  std::int64_t retries = 0;           // failed writes and reads of the whole run
  std::int64_t exchangeFailures = 0;  // failures of the exchange that was running at the end

  // An update stopped before its end: what stopped it ("SIGINT", "SIGTERM", "SIGHUP", "window
  // closed"), the panel's phase then ("Idle", "Erasing", "Programming") and its progress in
  // percent; the counters and the time above are those of that moment. Empty in the record of
  // an update that ran to its end (and in every record of the versions before these fields).
  std::string interrupted;
  std::string phase;
  std::int32_t progress = 0;
  bool Interrupted() const { return !interrupted.empty(); }
};

// The front ends, as a record names them. Records written before they were named have none.
inline constexpr const char* kCommandLine = "command line";
inline constexpr const char* kLinuxWindow = "Linux window";
inline constexpr const char* kWindowsWindow = "Windows window";

// The format of the records this version writes, its "formatVersion" member
// (records/schema/history-record.schema.json). Records without the member are of format 1.
inline constexpr int kHistoryFormatVersion = 1;

// The record as one line of the history, newline included.
std::string HistoryLine(const HistoryRecord& record);

// A line of the history read back; nothing when it is not a record.
std::optional<HistoryRecord> ParseHistoryLine(std::string_view line);

// Appends one record to the history at `path`, creating the file and its folder when missing.
// Returns why it could not, in a sentence; empty when the record is on disk.
std::string AppendHistory(const std::string& path, const HistoryRecord& record);

// Why `path` can take no record, known before an update begins: it is a folder, a pipe, a
// device, a socket or a symbolic link, or a file that cannot be opened for writing. Empty when it
// is a plain file the append can open, or not there yet. Opens nothing for writing but the
// plain file itself (and creates nothing).
std::string HistoryPlaceRefusal(const std::string& path);

// The most of a history that is read: its newest 64 MiB, more than a station collects in years.
inline constexpr std::uint64_t kMostHistoryBytes = 64u << 20;

struct HistoryContents {
  // The stored lines, oldest first, without their line ends: the whole history, or the
  // newest lines that fit `mostBytes`.
  std::vector<std::string> lines;
  std::uint64_t olderLeftOut = 0;  // the lines before those, not read
  std::uint64_t tooLong = 0;       // lines among them too long to be a record, left out
  std::string error;               // why the history could not be read; empty when it was
};
// Reads the history at `path` from its end: its newest lines within `mostBytes`, and never the
// part of a line that is cut by that limit. A history that does not exist yet is empty, not an
// error. Holds every line it gives: for a history of any size, records/history_reader.h gives
// them one at a time in bounded memory.
HistoryContents ReadHistory(const std::string& path, std::uint64_t mostBytes = kMostHistoryBytes);

// Where the history is kept when no --history-file names it: the per-user state folder
// ($XDG_STATE_HOME or ~/.local/state, then norvane-fwupdate/history.jsonl; on Windows
// %LOCALAPPDATA%\Norvane\fwupdate\history.jsonl). Empty when neither can be found.
std::string DefaultHistoryPath();

// The computer's name; "unknown" when the system does not say.
std::string HostName();

// A moment as UTC text to the second: "2026-12-23T20:31:05Z".
std::string UtcText(std::chrono::system_clock::time_point at);

}  // namespace norvane::records
