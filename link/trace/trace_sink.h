// The trace file: lines handed over by the link decorators (link/trace/trace_link.h) and the
// front end, written by a thread of its own so that the update never waits for the disk.
//
// Every line starts with the microseconds since the trace was opened (a monotonic clock). The
// lines wait in memory of at most kMostPendingBytes; the writer takes them every tenth of a
// second or as soon as 64 KiB are waiting. When the disk is full or the file cannot take more,
// the trace stops writing, the update goes on untouched, and Close() says what was lost; lines
// that find the memory full are counted and the count is written in their place.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace norvane::trace {

class TraceSink {
 public:
  static constexpr std::size_t kMostPendingBytes = 8u << 20;

  // Opens (creates or empties) the plain file at `path`. Nothing and `error` set when it cannot
  // be written: then no update should start.
  static std::unique_ptr<TraceSink> Open(const std::string& path, std::string& error);
  ~TraceSink();

  TraceSink(const TraceSink&) = delete;
  TraceSink& operator=(const TraceSink&) = delete;

  // One event: `text` after the timestamp, one line.
  void Note(std::string_view text);

  // Bytes as hex with their printable ASCII beside them, at most `most` bytes shown.
  static std::string Dump(std::span<const std::uint8_t> bytes, std::size_t most = 64);

  // Writes what is waiting and closes the file. Returns what went wrong (a full disk, lines
  // dropped) in a sentence; empty when the whole trace is on disk. Later notes are ignored.
  std::string Close();

  const std::string& Path() const { return path_; }

 private:
  TraceSink(std::FILE* file, std::string path);
  void WriterLoop();

  std::FILE* file_;
  const std::string path_;
  const std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string pending_;
  bool closing_ = false;
  bool closed_ = false;
  std::uint64_t dropped_ = 0;    // lines that found the memory full
  std::uint64_t unwritten_ = 0;  // lines lost after the file refused a write
  std::string writeError_;       // why the file refused; empty while it takes everything
  std::thread writer_;
};

// Opens the file for the trace: a plain file, created or emptied, never a pipe, device or
// folder (one of those could block the update or take the trace somewhere unseen). Per
// platform.
std::FILE* OpenTraceFile(const std::string& path, std::string& error);

}  // namespace norvane::trace
