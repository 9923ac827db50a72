// The history file on Windows: the end of the file under a byte-range lock, one WriteFile per
// record, FlushFileBuffers before the append returns.
#include "records/history.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "records/history_file.h"
#include "text/wide_text_win32.h"

namespace norvane::records {

using text::Wide;

namespace {

// As on Linux: an append waits this long for another program's append, then goes on without
// the lock, still starting on a line of its own.
constexpr std::chrono::seconds kMostLockWait(5);
constexpr std::chrono::milliseconds kLockRetryPeriod(5);
// The lock is one byte far past any end of file: it stands for the right to append, and
// locks nothing that a reader reads.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n,
                      nullptr, nullptr);
  return narrow;
}

std::string SystemReason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = n > 0 ? std::wstring(text, n) : L"system error " + std::to_wstring(error);
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                             reason.back() == L' ' || reason.back() == L'.')) {
    reason.pop_back();
  }
  return Narrow(reason);
}

// A plain file on a disk, not a link, folder, pipe or device.
std::string CheckPlainFile(HANDLE file, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return "The history file " + path +
           " is not a plain file (a link, a folder, a pipe or a device); name a file with "
           "--history-file.";
  }
  return {};
}

// Creates the folders above `path` that are missing. Returns why the first one that could not
// be made could not, in a sentence; empty when none failed.
std::string MakeParents(const std::wstring& path, const std::string& shown) {
  for (std::size_t slash = path.find_first_of(L"\\/", 3); slash != std::wstring::npos;
       slash = path.find_first_of(L"\\/", slash + 1)) {
    const std::wstring folder = path.substr(0, slash);
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
        // A drive's root and the folders above one's own refuse with access denied even when
        // they exist: only a folder that is not there counts.
        if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
      }
      return "The folder " + Narrow(folder) + " for the history file " + shown +
             " could not be made: " + SystemReason(error) + ".";
    }
  }
  return {};
}

bool LockEnd(HANDLE file, OVERLAPPED& at) {
  at = OVERLAPPED{};
  at.OffsetHigh = kLockOffsetHigh;
  const auto deadline = std::chrono::steady_clock::now() + kMostLockWait;
  for (;;) {
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      return true;
    }
    if (GetLastError() != ERROR_LOCK_VIOLATION) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kLockRetryPeriod);
  }
}

// Reads `length` bytes at `offset`, fewer at the end of the file.
bool ReadAt(HANDLE file, std::uint64_t offset, std::uint64_t length, std::string& into) {
  into.resize(static_cast<std::size_t>(length));
  std::uint64_t done = 0;
  while (done < length) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(length - done, 1u << 20));
    if (!ReadFile(file, into.data() + done, want, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return false;
    }
    if (n == 0) break;
    done += n;
  }
  into.resize(static_cast<std::size_t>(done));
  return true;
}

}  // namespace

std::string HistoryPlaceRefusal(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Not there yet: the append makes it (and says so when its folder cannot be made).
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    return "The history file " + path + " could not be opened: " + SystemReason(error) + ".";
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return "The history file " + path +
           " is a folder, not a file (name a file with "
           "--history-file).";
  }
  // Opened as the append opens it, without creating anything, to find a pipe or a device
  // behind the name and a file that cannot be written.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return "The history file " + path + " could not be opened: " + SystemReason(GetLastError()) +
           ".";
  }
  std::string refusal = CheckPlainFile(file, path);
  CloseHandle(file);
  return refusal;
}

std::string AppendHistory(const std::string& path, const HistoryRecord& record) {
  if (path.empty()) {
    return "There is no place for the history: LOCALAPPDATA is not set (name a file with "
           "--history-file).";
  }
  const std::wstring wide = Wide(path);
  const std::string folderError = MakeParents(wide, path);
  // Read and write rather than append only: under the lock the append writes at the end it
  // found, and can cut off a part it could not finish.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND && !folderError.empty()) return folderError;
    return "The history file " + path + " could not be opened: " + SystemReason(error) + ".";
  }
  std::string error = CheckPlainFile(file, path);
  if (error.empty()) {
    OVERLAPPED lock{};
    const bool locked = LockEnd(file, lock);
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    const auto before = static_cast<std::uint64_t>(size.QuadPart);
    std::string line = HistoryLine(record);
    std::string last;
    if (before > 0 && ReadAt(file, before - 1, 1, last) && last != "\n") {
      line.insert(line.begin(), '\n');  // a line left unfinished is not to be continued
    }
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(before);
    DWORD written = 0;
    // One write at the end the append found.
    const bool wrote = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) &&
                       WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written,
                                 nullptr);
    const DWORD writeError = GetLastError();
    if (!wrote || written != line.size()) {
      // Whole or absent, as on Linux.
      const bool cut = written == 0 ||
                       (locked && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) &&
                        SetEndOfFile(file));
      const std::string why = !wrote ? SystemReason(writeError) : "the disk may be full";
      error = "The record could not be written to the history file " + path + " (" + why + ")" +
              (cut ? "." : "; part of it is left at the end of the file.");
    } else if (!FlushFileBuffers(file)) {
      error = "The record could not be saved to disk in the history file " + path + ": " +
              SystemReason(GetLastError()) + ".";
    }
    if (locked) UnlockFileEx(file, 0, 1, 0, &lock);
  }
  CloseHandle(file);
  return error;
}

HistoryFile::HistoryFile(const std::string& path) : path_(path) {
  if (path.empty()) {
    error_ = "There is no place for the history: LOCALAPPDATA is not set.";
    return;
  }
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      error_ = "The history file " + path + " could not be opened: " + SystemReason(error) + ".";
    }
    return;
  }
  LARGE_INTEGER size{};
  error_ = CheckPlainFile(file, path);
  if (error_.empty() && !GetFileSizeEx(file, &size)) {
    error_ = "The history file " + path + " could not be read: " + SystemReason(GetLastError()) +
             ".";
  }
  if (!error_.empty()) {
    CloseHandle(file);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  size_ = static_cast<std::uint64_t>(size.QuadPart);
}

HistoryFile::~HistoryFile() {
  if (IsOpen()) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool HistoryFile::ReadAt(std::uint64_t offset, std::size_t length, std::string& into) {
  if (!records::ReadAt(reinterpret_cast<HANDLE>(handle_), offset, length, into)) {
    error_ = "The history file " + path_ + " could not be read: " + SystemReason(GetLastError()) +
             ".";
    return false;
  }
  if (into.size() != length) {
    error_ = "The history file " + path_ + " became shorter while it was read.";
    return false;
  }
  return true;
}

std::string DefaultHistoryPath() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (local == nullptr || local[0] == L'\0') return {};
  return Narrow(std::wstring(local) + L"\\Norvane\\fwupdate\\history.jsonl");
}

std::string HostName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &size) || size == 0) return "unknown";
  return Narrow(std::wstring(name, size));
}

}  // namespace norvane::records
