// The history file on Windows: FILE_APPEND_DATA, one WriteFile per record, FlushFileBuffers
// before the append returns.
#include <windows.h>

#include <cstdlib>

#include "records/history.h"

namespace norvane::records {

namespace {

constexpr DWORD kMostBytesRead = 64u << 20;

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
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

void MakeParents(const std::wstring& path) {
  for (std::size_t slash = path.find_first_of(L"\\/", 3); slash != std::wstring::npos;
       slash = path.find_first_of(L"\\/", slash + 1)) {
    CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);  // an existing folder is fine
  }
}

}  // namespace

std::string AppendHistory(const std::string& path, const HistoryRecord& record) {
  if (path.empty()) {
    return "There is no place for the history: LOCALAPPDATA is not set (name a file with "
           "--history-file).";
  }
  const std::wstring wide = Wide(path);
  MakeParents(wide);
  HANDLE file = CreateFileW(wide.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return "The history file " + path + " could not be opened: " + SystemReason(GetLastError()) +
           ".";
  }
  std::string error = CheckPlainFile(file, path);
  if (error.empty()) {
    const std::string line = HistoryLine(record);
    DWORD written = 0;
    // One write: with FILE_APPEND_DATA alone, every write lands at the end of the file.
    if (!WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) {
      error = "The record could not be written to the history file " + path + ": " +
              SystemReason(GetLastError()) + ".";
    } else if (written != line.size()) {
      error = "Only part of the record could be written to the history file " + path +
              " (the disk may be full).";
    } else if (!FlushFileBuffers(file)) {
      error = "The record could not be saved to disk in the history file " + path + ": " +
              SystemReason(GetLastError()) + ".";
    }
  }
  CloseHandle(file);
  return error;
}

HistoryContents ReadHistory(const std::string& path) {
  HistoryContents contents;
  if (path.empty()) {
    contents.error = "There is no place for the history: LOCALAPPDATA is not set.";
    return contents;
  }
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      contents.error = "The history file " + path + " could not be opened: " +
                       SystemReason(error) + ".";
    }
    return contents;
  }
  contents.error = CheckPlainFile(file, path);
  std::string bytes;
  char buffer[65536];
  while (contents.error.empty()) {
    DWORD n = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
      contents.error = "The history file " + path + " could not be read: " +
                       SystemReason(GetLastError()) + ".";
      break;
    }
    if (n == 0) break;
    bytes.append(buffer, n);
    if (bytes.size() > kMostBytesRead) {
      contents.error = "The history file " + path + " is larger than 64 MiB; only its start is "
                       "shown.";
      break;
    }
  }
  CloseHandle(file);
  std::size_t begin = 0;
  while (begin < bytes.size()) {
    std::size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    std::size_t stop = end;
    if (stop > begin && bytes[stop - 1] == '\r') --stop;
    if (stop > begin) contents.lines.push_back(bytes.substr(begin, stop - begin));
    begin = end + 1;
  }
  return contents;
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
