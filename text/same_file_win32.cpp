// One file under two names on Windows: the volume and the file index of each, opened without
// access; a device name (COM3, \\.\COM3) is compared by name, as opening it would open the
// port.
#include "text/same_file.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <filesystem>
#include <system_error>

#include "text/wide_text_win32.h"

namespace norvane::text {

namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// "COM3" for "COM3", "com3", "\\.\COM3", "COM3:" and the like; empty for a file name.
std::string DeviceName(const std::string& name) {
  std::string n = Upper(name);
  if (n.rfind("\\\\.\\", 0) == 0) n = n.substr(4);
  if (!n.empty() && n.back() == ':') n.pop_back();
  const bool com = n.size() > 3 && n.rfind("COM", 0) == 0 &&
                   std::all_of(n.begin() + 3, n.end(), [](char c) { return c >= '0' && c <= '9'; });
  return com ? n : std::string();
}

bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE file = CreateFileW(Wide(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool got = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return got;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  const std::string deviceA = DeviceName(a);
  const std::string deviceB = DeviceName(b);
  if (!deviceA.empty() || !deviceB.empty()) return deviceA == deviceB;
  BY_HANDLE_FILE_INFORMATION ia{};
  BY_HANDLE_FILE_INFORMATION ib{};
  const bool hasA = Identify(a, ia);
  const bool hasB = Identify(b, ib);
  if (hasA && hasB) {
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
  }
  if (hasA || hasB) return false;
  std::error_code error;
  const auto ca = std::filesystem::weakly_canonical(Wide(a), error);
  if (error) return Upper(a) == Upper(b);
  const auto cb = std::filesystem::weakly_canonical(Wide(b), error);
  if (error) return Upper(a) == Upper(b);
  return _wcsicmp(ca.c_str(), cb.c_str()) == 0;
}

std::string DevicePath(const std::string& port) { return port; }

bool IsThePort(const std::string& path, const std::string& port) {
  const std::string device = DeviceName(port);
  return device.empty() ? SameFile(path, port) : DeviceName(path) == device;
}

}  // namespace norvane::text
