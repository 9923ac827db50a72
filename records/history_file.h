// A history opened for reading, per platform: a plain file only (never a folder, a pipe, a
// device or a link, which are refused with a sentence that names the file), read piece by piece
// at offsets up to the size it had when it was opened: a record appended meanwhile belongs to
// the next look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvane::records {

class HistoryFile {
 public:
  explicit HistoryFile(const std::string& path);
  ~HistoryFile();
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;

  // Open for reading; a history that is not there yet is not open and has no error.
  bool IsOpen() const { return handle_ != kClosed; }
  const std::string& Error() const { return error_; }
  std::uint64_t Size() const { return size_; }

  // Reads `length` bytes at `offset` into `into`, all of them within Size(). False, with Error()
  // saying why, when the file could not give them (also when it became shorter meanwhile).
  bool ReadAt(std::uint64_t offset, std::size_t length, std::string& into);

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::string path_;
  std::intptr_t handle_ = kClosed;  // a descriptor or a HANDLE
  std::uint64_t size_ = 0;
  std::string error_;
};

}  // namespace norvane::records
