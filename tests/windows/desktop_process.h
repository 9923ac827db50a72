// The desktop program as a real .exe, seen from a test program of its own: started as its own
// process with a state folder of its own, its window and controls read back through the window
// functions, its message boxes found by their owner, its threads counted, and what it paints read
// from the screen.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace norvane::test {

inline constexpr char kDesktopTitle[] = "Norvane PLC Firmware Update Program";
inline constexpr DWORD kWaitMs = 20000;  // upper bound of each wait: Wine can be slow to start

inline std::string WindowText(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// WM_GETTEXT sent to the window: for a drop-down list, the selected entry's text.
inline std::string ControlText(HWND window) {
  char text[512] = {};
  SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

inline std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Polls `condition` every 20 ms until it holds or `limitMs` have passed.
template <typename Condition>
bool WaitFor(Condition condition, DWORD limitMs = kWaitMs) {
  const ULONGLONG end = GetTickCount64() + limitMs;
  while (!condition()) {
    if (GetTickCount64() > end) return false;
    Sleep(20);
  }
  return true;
}

struct DialogSearch {
  HWND owner;
  std::vector<HWND> found;
};

// A named function, not a lambda: EnumWindows calls it with the system's calling convention
// (stdcall on 32-bit Windows), which a lambda's conversion does not carry.
inline BOOL CALLBACK CollectOwnedDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  if (ClassOf(window) == "#32770" && GetWindow(window, GW_OWNER) == search->owner &&
      IsWindowVisible(window)) {
    search->found.push_back(window);
  }
  return TRUE;
}

// Top-level dialog windows (message boxes, the open-file dialog) owned by `owner`.
inline std::vector<HWND> DialogsOwnedBy(HWND owner) {
  DialogSearch search{owner, {}};
  EnumWindows(CollectOwnedDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline std::string MessageBoxText(HWND box) {
  char text[512] = {};
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  return text;
}

// The ids of the threads `process` has now.
inline std::set<DWORD> ThreadsOf(HANDLE process) {
  std::set<DWORD> ids;
  const DWORD pid = GetProcessId(process);
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == pid) ids.insert(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return ids;
}

// The threads `process` has now that are not among `before`: each update the program runs is a
// worker thread of its own, started before the command that starts it returns.
inline std::set<DWORD> ThreadsAddedSince(HANDLE process, const std::set<DWORD>& before) {
  std::set<DWORD> added;
  for (const DWORD id : ThreadsOf(process)) {
    if (before.count(id) == 0) added.insert(id);
  }
  return added;
}

// Waits (bounded) until the program's GUI thread has handled every message posted to its
// windows so far. A message sent to it would be handled ahead of the posted ones, so the message
// posted last is one whose effect can be read back: a mark in the item data of the first entry of
// `list`, a drop-down list of the program (which keeps no data in its entries), taken off again.
inline bool PostedMessagesHandled(HWND list) {
  static std::atomic<LPARAM> lastMark{0};
  const LPARAM mark = ++lastMark;
  if (!PostMessageA(list, CB_SETITEMDATA, 0, mark)) return false;
  const bool handled = WaitFor([&] { return SendMessageA(list, CB_GETITEMDATA, 0, 0) == mark; });
  SendMessageA(list, CB_SETITEMDATA, 0, 0);
  return handled;
}

// A rectangle of the screen as 32-bit pixels (what the X server shows under Wine).
class ScreenPixels {
 public:
  ScreenPixels(int left, int top, int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels_ = static_cast<const std::uint32_t*>(bits);
    previous_ = SelectObject(dc_, bitmap_);
    BitBlt(dc_, 0, 0, width, height, screen, left, top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
  }
  ~ScreenPixels() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  ScreenPixels(const ScreenPixels&) = delete;
  ScreenPixels& operator=(const ScreenPixels&) = delete;

  // The client area of a window.
  static ScreenPixels OfClient(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return ScreenPixels(origin.x, origin.y, client.right, client.bottom);
  }

  int width() const { return width_; }
  int height() const { return height_; }
  COLORREF At(int x, int y) const {
    const std::uint32_t p = pixels_[y * width_ + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  const std::uint32_t* pixels_ = nullptr;
};

// The program's LOCALAPPDATA, where it keeps its usual history: the folder that
// NORVANE_TEST_LOCALAPPDATA names when the test's runner checks it (kept), otherwise a new
// folder of its own in the temporary folder (removed with this). Wine sets LOCALAPPDATA from the
// prefix whatever the environment it was started with says, so the program gets it in the
// environment block it is started with, which it takes as it is.
class OwnLocalAppData {
 public:
  OwnLocalAppData() {
    char named[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("NORVANE_TEST_LOCALAPPDATA", named, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      folder_ = named;
    } else {
      static std::atomic<int> made{0};
      char temp[MAX_PATH] = {};
      GetTempPathA(MAX_PATH, temp);
      folder_ = std::string(temp) + "norvane-test-state-" + std::to_string(GetCurrentProcessId()) +
                "-" + std::to_string(made++);
      own_ = true;
    }
    CreateDirectoryA(folder_.c_str(), nullptr);
    char* strings = GetEnvironmentStringsA();
    for (const char* entry = strings; entry != nullptr && *entry != '\0';
         entry += std::string(entry).size() + 1) {
      std::string name(entry);
      name = name.substr(0, name.find('=', 1));
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (name == "LOCALAPPDATA") continue;
      block_ += entry;
      block_ += '\0';
    }
    if (strings != nullptr) FreeEnvironmentStringsA(strings);
    block_ += "LOCALAPPDATA=" + folder_;
    block_ += '\0';
    block_ += '\0';
  }
  ~OwnLocalAppData() {
    std::error_code ignored;
    if (own_) std::filesystem::remove_all(folder_, ignored);
  }
  OwnLocalAppData(const OwnLocalAppData&) = delete;
  OwnLocalAppData& operator=(const OwnLocalAppData&) = delete;

  const std::string& Folder() const { return folder_; }
  // The environment block for CreateProcessA: this process's, LOCALAPPDATA replaced.
  char* Block() { return block_.data(); }

 private:
  std::string folder_;
  std::string block_;
  bool own_ = false;
};

// The desktop program started with `arguments`, and its main window once it is visible.
class DesktopProcess {
 public:
  DesktopProcess() = default;
  DesktopProcess(const DesktopProcess&) = delete;
  DesktopProcess& operator=(const DesktopProcess&) = delete;
  ~DesktopProcess() {
    if (info_.hProcess == nullptr) return;
    if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0)
      TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }

  // Starts the program; returns an empty string, or what went wrong.
  std::string Start(const std::string& exe, const std::string& arguments) {
    std::string command = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, state_.Block(),
                        nullptr, &startup, &info_)) {
      return "cannot start " + command;
    }
    WaitForInputIdle(info_.hProcess, kWaitMs);
    return {};
  }

  // Waits until the main window is visible.
  HWND WaitForMainWindow() {
    HWND main = nullptr;
    WaitFor([&] {
      main = FindWindowA("WindowsApp", kDesktopTitle);
      return main != nullptr && IsWindowVisible(main);
    });
    return main;
  }

  HANDLE handle() const { return info_.hProcess; }
  // The program's LOCALAPPDATA.
  const std::string& StateFolder() const { return state_.Folder(); }

  // Waits until the program has ended; its exit code, or -1 when it has not ended in time.
  long WaitForExit(DWORD limitMs = kWaitMs) const {
    if (WaitForSingleObject(info_.hProcess, limitMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  OwnLocalAppData state_;
  PROCESS_INFORMATION info_{};
};

}  // namespace norvane::test
