/*
 * Collects lines in memory under a mutex and lets a second thread write them to the file. Open
 * starts that thread and puts in the head line, Note stamps and appends, and WriterLoop swaps the
 * waiting text out and writes it with the lock released. Close adds the last line, bars further
 * notes and joins the writer before it closes the file.
 */
#include "link/trace/trace_sink.h"

#include <cinttypes>

#include "link/trace/trace_format.h"

namespace norvane::trace {

namespace {
constexpr std::size_t kWakeWriterBytes = 64u << 10;
constexpr auto kWriterPeriod = std::chrono::milliseconds(100);
}  // namespace

std::unique_ptr<TraceSink> TraceSink::Open(const std::string& path, std::string& error) {
  std::FILE* file = OpenTraceFile(path, error);
  if (file == nullptr) return nullptr;
  std::unique_ptr<TraceSink> sink(new TraceSink(file, path));
  {
    std::lock_guard<std::mutex> lock(sink->mutex_);
    sink->pending_ = std::string(kTraceHead) + std::to_string(kTraceFormat) + "\n";
  }
  sink->Note("trace begins; times in microseconds since this line");
  return sink;
}

// `writer_` is the last member declared, so the mutex, the condition variable and the flags exist
// before WriterLoop uses them.
TraceSink::TraceSink(std::FILE* file, std::string path)
    : file_(file), path_(std::move(path)), writer_([this] { WriterLoop(); }) {}

TraceSink::~TraceSink() { Close(); }

void TraceSink::Note(std::string_view text) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - origin_)
                      .count();
  char stamp[32];
  const int n = std::snprintf(stamp, sizeof stamp, "%12" PRId64 " ", static_cast<std::int64_t>(us));
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    // The 40 covers the stamp, normally 13 characters, and the line end.
    if (pending_.size() + text.size() + 40 > kMostPendingBytes) {
      ++dropped_;
      return;
    }
    if (dropped_ > 0) {
      pending_ += std::string(stamp, static_cast<std::size_t>(n)) + "(" + std::to_string(dropped_) +
                  " lines dropped: the trace could not keep up)\n";
      dropped_ = 0;
    }
    const bool wasBelow = pending_.size() < kWakeWriterBytes;
    pending_.append(stamp, static_cast<std::size_t>(n));
    pending_.append(text);
    pending_ += '\n';
    // Only the line that crosses the mark wakes the writer: at 65,530 bytes, 20 characters of text
    // add 34 and pass 65,536; the next line does not notify again.
    wake = wasBelow && pending_.size() >= kWakeWriterBytes;
  }
  if (wake) wake_.notify_one();
}

std::string TraceSink::Dump(std::span<const std::uint8_t> bytes, std::size_t most) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::size_t shown = bytes.size() < most ? bytes.size() : most;
  std::string hex;
  std::string ascii;
  hex.reserve(shown * 3);
  ascii.reserve(shown);
  for (std::size_t i = 0; i < shown; ++i) {
    const std::uint8_t b = bytes[i];
    if (i > 0) hex += ' ';
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
    ascii += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
  }
  std::string text = hex + "  |" + ascii + "|";
  if (shown < bytes.size()) text += " ... " + std::to_string(bytes.size() - shown) + " more";
  return text;
}

void TraceSink::WriterLoop() {
  std::string batch;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, kWriterPeriod,
                   [this] { return closing_ || pending_.size() >= kWakeWriterBytes; });
    batch.clear();
    batch.swap(pending_);
    // Read under the same lock as the swap: if Close sets it during the write below, the loop goes
    // round once more and takes the last lines.
    const bool last = closing_;
    lock.unlock();
    if (!batch.empty()) {
      if (writeError_.empty()) {
        if (std::fwrite(batch.data(), 1, batch.size(), file_) != batch.size() ||
            std::fflush(file_) != 0) {
          writeError_ = "the file could not take more (the disk may be full)";
        }
      }
      if (!writeError_.empty()) {
        for (const char c : batch) unwritten_ += c == '\n' ? 1 : 0;
      }
    }
    lock.lock();
    if (last && pending_.empty()) return;
  }
}

std::string TraceSink::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return {};
  }
  // Has to come before `closed_` is set, or Note would ignore it, and outside the lock, which Note
  // takes itself.
  Note("trace ends");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The memory was full to the end: the count still goes in, over the bound.
    if (dropped_ > 0) {
      pending_ += "(" + std::to_string(dropped_) + " lines dropped: the trace could not keep up)\n";
    }
    closed_ = true;
    closing_ = true;
  }
  wake_.notify_one();
  // The join comes before fclose because the writer uses the file, and before the reads of
  // `writeError_` and `unwritten_`, which the writer changes without the lock.
  if (writer_.joinable()) writer_.join();
  const bool closeFailed = std::fclose(file_) != 0;
  std::string problem;
  if (!writeError_.empty()) {
    problem = "The trace " + path_ + " is incomplete: " + writeError_ + "; " +
              std::to_string(unwritten_) + " lines were not written.";
  } else if (closeFailed) {
    problem = "The trace " + path_ + " could not be closed; it may be incomplete.";
  }
  return problem;
}

}  // namespace norvane::trace
