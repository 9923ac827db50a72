// The Windows desktop program: WinMain creates the window and its three controls and runs the
// message loop; WindowProcedure handles painting, the two timers and the commands.
#include <windows.h>
#include <commdlg.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/common/window_rules.h"
#include "app/win32/desktop_options.h"
#include "app/win32/port_list_fill.h"
#include "app/win32/port_list_tooltip.h"
#include "app/win32/status_panel.h"
#include "app/win32/window_close.h"
#include "app/win32/window_globals.h"
#include "app/win32/worker_thread.h"
#include "build_config.h"
#include "core/model_catalogue.h"
#include "core/model_selection.h"
#include "frontend/desktop_start.h"
#include "frontend/info_request.h"
#include "frontend/port_rules.h"
#include "frontend/support_options.h"
#include "records/history.h"

namespace norvane::win32 {

namespace {

constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_HASSTRINGS |
                             CBS_SORT | CBS_DROPDOWNLIST;

// The dialog's filter string: name and pattern of each filter, each ending in a NUL, and one
// more NUL at the end.
const std::string& FilterString() {
  static const std::string filters = [] {
    std::string text;
    for (const window::FileFilter& filter : window::kFileFilters) {
      text += filter.name;
      text += '\0';
      text += filter.pattern;
      text += '\0';
    }
    return text;
  }();
  return filters;
}

HWND CreateControl(const char* kind, const char* text, DWORD style, window::ControlPlace place,
                   int id, HINSTANCE instance) {
  return CreateWindowExA(0, kind, text, style, place.x, place.y, place.width, place.height,
                         hMainWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                         nullptr);
}

std::string ListText(HWND list, LRESULT position) {
  if (position < 0) return {};
  const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(position), 0);
  if (length < 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(position),
               reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

void RunFieldPainters(HWND window, HDC surface) {
  DisplayElapsedTime(window, surface);
  DisplayProgressBar(window, surface);
  DisplayStatus(window, surface);
  DisplayErrCounter(window, surface);
  DisplayDate(window, surface);
}

void PortChange(HWND portList) {
  ComSelidx = static_cast<int>(SendMessageA(portList, CB_GETCURSEL, 0, 0));
  frontend::PickPort(State(), ListText(portList, ComSelidx));
}

// The port list of the selected model: "USB" for the USB models, the present COM ports else.
void FillPortList(HWND portList) {
  if (frontend::PortListIsUsb(State().selectedPLC)) {
    EnumUSBPort(portList);
  } else {
    EnumComPort(portList);
  }
}

void ModelChange(HWND modelList) {
  const LRESULT position = SendMessageA(modelList, CB_GETCURSEL, 0, 0);
  SelectModel(State(), ListText(modelList, position));
  FillPortList(hComPortList);
  if (!frontend::PortListIsUsb(State().selectedPLC)) {
    const int entries = static_cast<int>(SendMessageA(hComPortList, CB_GETCOUNT, 0, 0));
    const std::optional<int> pick = frontend::PortSelectionAfterModelChange(ComSelidx, entries);
    SendMessageA(hComPortList, CB_SETCURSEL, static_cast<WPARAM>(pick.value_or(-1)), 0);
  }
}

void FileOpenCommand(HWND window) {
  char previous[sizeof szFile] = {};
  if (isFileChosed) std::memcpy(previous, szFile, sizeof szFile);

  ofn = OPENFILENAMEA{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  szFile[0] = '\0';
  ofn.lpstrFile = szFile;
  ofn.nMaxFile = sizeof szFile;
  ofn.lpstrFilter = FilterString().c_str();
  ofn.nFilterIndex = 1;
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

  if (GetOpenFileNameA(&ofn) == TRUE) {
    HANDLE file = CreateFileA(szFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that cannot be opened gives the invalid size, all 32 bits set.
    const DWORD size = GetFileSize(file, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    StoreChosenFileLength(size);
    isFileChosed = true;
  } else {
    std::memcpy(szFile, previous, sizeof szFile);
  }
}

void StartCommand(HWND window, HWND sender) {
  isFileChosed = true;
  // Whatever sent the command (a click, Enter on the button, a command without a sender), the
  // control the worker disables is the Start button.
  StartWorker(window, sender != nullptr ? sender : hStartButton);
}

// Escape pressed in the main window or one of its controls. Escape means "back out": a key
// pressed by reflex must not switch a PLC into its loader and write its flash.
bool IsEscapeForTheWindow(const MSG& message) {
  const bool escape = (message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
                       message.message == WM_CHAR) &&
                      message.wParam == VK_ESCAPE;
  return escape && (message.hwnd == hMainWindow || IsChild(hMainWindow, message.hwnd));
}

}  // namespace

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE: CloseRequested(window); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_NOTIFY:
      if (AnswerPortListTooltip(lParam)) return 0;
      return DefWindowProcA(window, message, wParam, lParam);
    case kWorkerEndedMessage: WorkerEnded(window); return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC surface = BeginPaint(window, &paint);
      RunFieldPainters(window, surface);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_TIMER:
      if (wParam == kSecondsTimerId) {
        State().elapsedTime.fetch_add(1, std::memory_order_relaxed);
      } else if (wParam == kRepaintTimerId && Leaving()) {
        LeavingTick(window);
      } else if (wParam == kRepaintTimerId) {
        HDC surface = GetDC(window);
        RunFieldPainters(window, surface);
        DisplayLogo(window, surface);
        ReleaseDC(window, surface);
      }
      return 0;
    case kStopSecondsTimerMessage: KillTimer(window, kSecondsTimerId); return 0;
    case kHistoryWarningMessage: ShowHistoryWarning(window, lParam); return 0;
    case WM_COMMAND: {
      const WORD notification = HIWORD(wParam);
      const WORD id = LOWORD(wParam);
      if (notification == CBN_SELCHANGE && id == kPortListId) {
        PortChange(reinterpret_cast<HWND>(lParam));
      } else if (notification == CBN_SELCHANGE && id == kModelListId) {
        ModelChange(reinterpret_cast<HWND>(lParam));
      } else if (notification == BN_CLICKED && id == kFileOpenCommandId) {
        FileOpenCommand(window);
      } else if (notification == BN_CLICKED && id == kStartButtonId) {
        StartCommand(window, reinterpret_cast<HWND>(lParam));
      }
      return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

int RunWindow(HINSTANCE instance, int showMode) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(1));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_SCROLLBAR + 1);
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = szClassName;
  if (!RegisterClassExA(&windowClass)) return 0;

  hMainWindow = CreateWindowExA(0, szClassName, kWindowTitle,
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                CW_USEDEFAULT, CW_USEDEFAULT, kWindowWidth, kWindowHeight,
                                HWND_DESKTOP, nullptr, instance, nullptr);

  hStartButton = CreateControl("BUTTON", window::kStartText,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                               window::kStartButton, kStartButtonId, instance);

  hModelList = CreateControl("COMBOBOX", "", kListStyle | CBS_AUTOHSCROLL, window::kModelList,
                             kModelListId, instance);
  for (int row = 0; row < kModelCount; ++row) {
    SendMessageA(hModelList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(plcList[row]));
  }
  SelectDefaultModel(State(), build::kImageBuildName);
  const LRESULT modelPosition = SendMessageA(hModelList, CB_FINDSTRINGEXACT,
                                             static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(State().selectedPLC.c_str()));
  SendMessageA(hModelList, CB_SETCURSEL, static_cast<WPARAM>(modelPosition), 0);
  EnableWindow(hModelList, FALSE);

  hComPortList = CreateControl("COMBOBOX", "", kListStyle, window::kPortList, kPortListId,
                               instance);
  FillPortList(hComPortList);
  AddPortListTooltip(hMainWindow, hComPortList, instance);
  std::optional<int> namedAt;
  if (commandLinePort) namedAt = ComSelidx = SelectPortEntry(hComPortList, *commandLinePort);
  SendMessageA(hComPortList, CB_SETCURSEL,
               static_cast<WPARAM>(frontend::StartupPortSelection(namedAt)), 0);
  const LRESULT portPosition = SendMessageA(hComPortList, CB_GETCURSEL, 0, 0);
  frontend::PickPort(State(), ListText(hComPortList, portPosition));

  SetTimer(hMainWindow, kRepaintTimerId, kRepaintTimerPeriod, nullptr);
  ShowWindow(hMainWindow, showMode);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (IsEscapeForTheWindow(message)) {
      // Not through the dialog keyboard handling, which would turn it into the Cancel command
      // (id 2, the Start button's): the control with the focus gets it as a plain key, so an
      // open port list still closes, and nothing starts.
      DispatchMessageA(&message);
      continue;
    }
    if (!IsDialogMessageA(hMainWindow, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  const int exitCode = static_cast<int>(message.wParam);
  // A run stopped by a confirmed close that has not run out within the bound: the worker may be
  // blocked in its link and still uses the shared state, so the process ends without clean-up;
  // the system closes the link's handle.
  if (WorkerRunning()) TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
  return exitCode;
}

}  // namespace norvane::win32

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showMode) {
  using namespace norvane::win32;
  // The C runtime splits the command line by the usual Windows rules (quotes, backslashes).
  std::vector<std::string> words(__argv + 1, __argv + __argc);
  {
    const std::vector<std::string_view> all(words.begin(), words.end());
    switch (norvane::frontend::FindInfoRequest(all)) {
      case norvane::frontend::InfoRequest::Help: return AnswerInfo(DesktopUsage());
      case norvane::frontend::InfoRequest::Version:
        return AnswerInfo(norvane::frontend::VersionText());
      case norvane::frontend::InfoRequest::None: break;
    }
  }
  // --trace and --history-file first; the rest is the window's own command line, where
  // anything but --port is ignored.
  std::vector<std::string_view> arguments;
  const norvane::frontend::SupportOptions support = norvane::frontend::TakeSupportOptions(words);
  for (const std::string& word : support.rest) arguments.emplace_back(word);
  DesktopOptions options = ParseDesktopArguments(arguments);
  options.error = norvane::frontend::DesktopOptionsError(support, options.error);
  // Two names for one file, or the port, are refused before anything is opened for writing; a
  // trace that cannot be written is refused before the window opens.
  norvane::frontend::DesktopFiles files;
  if (options.error.empty()) {
    files = norvane::frontend::OpenDesktopFiles(support, options.port);
    options.error = files.error;
  }
  if (!options.error.empty()) {
    MessageBoxA(nullptr, options.error.c_str(), "ERROR", MB_OK | MB_ICONERROR);
    return kExitUsage;
  }
  const std::unique_ptr<norvane::trace::TraceSink> trace = std::move(files.trace);
  commandLinePort = std::move(options.port);
  UseRecords(support.historyFile ? *support.historyFile : norvane::records::DefaultHistoryPath(),
             trace.get());
  const int exitCode = RunWindow(instance, showMode);
  if (trace) {
    const std::string problem = trace->Close();
    if (!problem.empty()) MessageBoxA(nullptr, problem.c_str(), "Trace", MB_OK | MB_ICONWARNING);
  }
  return exitCode;
}
