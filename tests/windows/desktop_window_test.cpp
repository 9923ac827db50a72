// The desktop program as a real .exe: started as its own process, its window and controls are
// read back through the window functions, and commands reach it as the keyboard and the mouse
// send them. The program path comes in NORVANE_DESKTOP_EXE.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/windows/desktop_process.h"

namespace {

using norvane::test::ClassOf;
using norvane::test::ControlText;
using norvane::test::DialogsOwnedBy;
using norvane::test::kWaitMs;
using norvane::test::MessageBoxText;
using norvane::test::PostedMessagesHandled;
using norvane::test::ThreadsAddedSince;
using norvane::test::ThreadsOf;
using norvane::test::WaitFor;
using norvane::test::WindowText;

constexpr const char* kTitle = norvane::test::kDesktopTitle;

// Lets the program's GUI thread handle everything queued so far.
void Settle(HWND window) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &result);
}

class DesktopProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* exe = std::getenv("NORVANE_DESKTOP_EXE");
    ASSERT_NE(exe, nullptr) << "NORVANE_DESKTOP_EXE names the program under test";
    std::string command = std::string("\"") + exe + "\"" + Arguments();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, state_.Block(),
                               nullptr, &startup, &process_))
        << "cannot start " << exe;
    WaitForInputIdle(process_.hProcess, kWaitMs);
    ASSERT_TRUE(WaitFor([&] {
      main_ = FindWindowA("WindowsApp", kTitle);
      return main_ != nullptr && IsWindowVisible(main_);
    })) << "the main window did not appear";
    start_ = GetDlgItem(main_, 2);
    models_ = GetDlgItem(main_, 8);
    ports_ = GetDlgItem(main_, 7);
  }

  void TearDown() override {
    if (process_.hProcess == nullptr) return;
    for (HWND box : DialogsOwnedBy(main_)) PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    if (main_ != nullptr) PostMessageA(main_, WM_CLOSE, 0, 0);
    // A close that comes while the run's worker is still returning (its last box closed, Start
    // enabled again) asks first: the answer is yes.
    const bool ended = WaitFor([&] {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0) return true;
      for (HWND box : DialogsOwnedBy(main_)) {
        if (MessageBoxText(box).rfind("An update is running.", 0) == 0) {
          PostMessageA(box, WM_COMMAND, IDYES, 0);
        }
      }
      return false;
    });
    if (!ended) {
      TerminateProcess(process_.hProcess, 99);
      ADD_FAILURE() << "the program did not end when its window was closed";
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }

  // Waits for the single box the worker shows and returns it.
  HWND WaitForOneBox() {
    HWND box = nullptr;
    WaitFor([&] {
      auto boxes = DialogsOwnedBy(main_);
      if (boxes.empty()) return false;
      box = boxes.front();
      return true;
    });
    return box;
  }

  void PressOk(HWND box) {
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
  }

  // What follows the program's name on its command line.
  virtual std::string Arguments() const { return {}; }

  norvane::test::OwnLocalAppData state_;  // the program's own LOCALAPPDATA
  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
  HWND start_ = nullptr;
  HWND models_ = nullptr;
  HWND ports_ = nullptr;
};

struct ControlCase {
  int id;
  const char* windowClass;
  const char* text;
  DWORD style;   // every one of these bits is set
  DWORD absent;  // none of these
  RECT rect;     // client pixels; for a list the height includes its dropped-down part
};

TEST_F(DesktopProgram, ShowsTheWindowAndItsThreeControlsInTabOrder) {
  EXPECT_EQ(WindowText(main_), kTitle);
  const LONG style = GetWindowLongA(main_, GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
            WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
  RECT outer{};
  GetWindowRect(main_, &outer);
  EXPECT_EQ(outer.right - outer.left, 544);
  EXPECT_EQ(outer.bottom - outer.top, 205);

  // WS_VSCROLL is not among them: a combo box hands it on to its list part.
  const DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_HASSTRINGS | CBS_SORT |
                     CBS_DROPDOWNLIST;
  const ControlCase expected[] = {
      {2,
       "Button",
       "Start Burn",
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
       0,
       {10, 60, 110, 90}},
      {8, "ComboBox", "", list | CBS_AUTOHSCROLL, 0, {10, 20, 130, 220}},
      {7, "ComboBox", "", list, CBS_AUTOHSCROLL, {160, 20, 260, 220}},
  };
  // Creation order is z-order and tab order: the first child comes first.
  HWND child = GetWindow(main_, GW_CHILD);
  for (const ControlCase& c : expected) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetDlgCtrlID(child), c.id);
    EXPECT_EQ(ClassOf(child), c.windowClass);
    if (c.id == 2) {
      EXPECT_EQ(WindowText(child), c.text);
    }
    const DWORD childStyle = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    EXPECT_EQ(childStyle & c.style, c.style);
    EXPECT_EQ(childStyle & c.absent, 0u);
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, main_, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    if (c.id == 2) {
      EXPECT_EQ(r.bottom, c.rect.bottom);
    } else {
      // The height given at creation is that of the list dropped down. Windows reports it as the
      // dropped rectangle; Wine's dropped rectangle leaves out the closed selection field.
      const LONG closedHeight = r.bottom - r.top;
      RECT dropped{};
      SendMessageA(child, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
      MapWindowPoints(HWND_DESKTOP, main_, reinterpret_cast<POINT*>(&dropped), 2);
      EXPECT_TRUE(dropped.bottom == c.rect.bottom || dropped.bottom + closedHeight == c.rect.bottom)
          << "dropped bottom " << dropped.bottom << ", closed height " << closedHeight;
    }
    child = GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(child, nullptr) << "no control besides the three";
  EXPECT_EQ(GetDlgItem(main_, 1), nullptr);
}

TEST_F(DesktopProgram, StartsWithTheBuildsModelLockedAndTheUsbEntrySelected) {
  EXPECT_EQ(SendMessageA(models_, CB_GETCOUNT, 0, 0), 32);
  EXPECT_EQ(ControlText(models_), "BT600");
  EXPECT_FALSE(IsWindowEnabled(models_));
  EXPECT_EQ(SendMessageA(ports_, CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageA(ports_, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(ControlText(ports_), "USB");
  EXPECT_TRUE(IsWindowEnabled(start_));
}

TEST_F(DesktopProgram, StartWithoutAPlcEndsInTheUsbOpenFailureAndIsReadyAgain) {
  PostMessageA(main_, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(start_));
  HWND box = WaitForOneBox();
  ASSERT_NE(box, nullptr) << "no message box appeared";
  EXPECT_EQ(WindowText(box), "ERROR");
  EXPECT_EQ(MessageBoxText(box), "CANNOT open USB Port!!!");
  EXPECT_FALSE(IsWindowEnabled(start_)) << "Start stays disabled until the box is closed";
  PressOk(box);
  EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(start_) != FALSE; }));
}

TEST_F(DesktopProgram, StartCommandsArrivingTogetherRunOneWorker) {
  const std::set<DWORD> idle = ThreadsOf(process_.hProcess);
  // Start commands queued before the first worker can disable the button: two clicks, and an
  // Escape between them, which starts nothing.
  PostMessageA(main_, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(start_));
  PostMessageA(main_, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageA(main_, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(start_));
  ASSERT_TRUE(PostedMessagesHandled(ports_)) << "the program did not take the commands";
  // Every command has been taken, and each run it started has its worker thread by now.
  const std::set<DWORD> workers = ThreadsAddedSince(process_.hProcess, idle);
  HWND box = WaitForOneBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(workers, std::set<DWORD>{GetWindowThreadProcessId(box, nullptr)})
      << "a second worker ran";
  PressOk(box);
  // The run ends with its worker, and no other is left.
  EXPECT_TRUE(WaitFor([&] { return ThreadsAddedSince(process_.hProcess, idle).empty(); }))
      << "a worker still runs";
  EXPECT_TRUE(DialogsOwnedBy(main_).empty()) << "a second worker ran";

  // After the end a new run starts as usual.
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(start_) != FALSE; }));
  PostMessageA(main_, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(start_));
  box = WaitForOneBox();
  ASSERT_NE(box, nullptr) << "no run after the first one ended";
  PressOk(box);
}

// The question a close during a run asks: found among the boxes owned by the main window.
HWND CloseQuestion(HWND main) {
  for (HWND box : DialogsOwnedBy(main)) {
    if (MessageBoxText(box).starts_with("An update is running.")) return box;
  }
  return nullptr;
}

TEST_F(DesktopProgram, AClosingDuringARunAsksAndOnlyYesEndsTheProgram) {
  PostMessageA(main_, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(start_));
  HWND final = WaitForOneBox();  // the worker now waits in its message box
  ASSERT_NE(final, nullptr);
  PostMessageA(main_, WM_CLOSE, 0, 0);
  HWND question = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (question = CloseQuestion(main_)) != nullptr; }))
      << "no question";
  EXPECT_EQ(MessageBoxText(question),
            "An update is running. Closing now leaves the PLC without working firmware until the "
            "update is run again. Close anyway?");
  EXPECT_NE(GetDlgItem(question, IDYES), nullptr);
  EXPECT_NE(GetDlgItem(question, IDNO), nullptr);
  EXPECT_EQ(GetWindowLongA(GetDlgItem(question, IDNO), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON)
      << "No is the default";
  PostMessageA(question, WM_COMMAND, IDNO, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(question); }));
  Settle(main_);
  EXPECT_TRUE(IsWindowVisible(main_));
  EXPECT_TRUE(IsWindow(final)) << "No leaves the run as it is";
  EXPECT_EQ(WaitForSingleObject(process_.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  PostMessageA(main_, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return (question = CloseQuestion(main_)) != nullptr; }));
  PostMessageA(question, WM_COMMAND, IDYES, 0);
  // The stopped run runs out (its box is closed for it) and the program ends.
  ASSERT_EQ(WaitForSingleObject(process_.hProcess, kWaitMs), WAIT_OBJECT_0)
      << "the program did not end after Yes";
  DWORD exitCode = 1;
  GetExitCodeProcess(process_.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
}

TEST_F(DesktopProgram, EscapeStartsNothingAndEnterOpensTheFileDialog) {
  SetForegroundWindow(main_);
  const std::set<DWORD> idle = ThreadsOf(process_.hProcess);
  // Wherever it lands, Escape is no Start command.
  for (HWND target : {main_, start_, ports_}) {
    PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0);
  }
  ASSERT_TRUE(PostedMessagesHandled(ports_)) << "the program did not take the keys";
  // A run, had one started, would have its worker thread by now.
  EXPECT_TRUE(ThreadsAddedSince(process_.hProcess, idle).empty()) << "Escape started an update";
  EXPECT_TRUE(DialogsOwnedBy(main_).empty())
      << "Escape started an update: " << MessageBoxText(DialogsOwnedBy(main_).front());
  EXPECT_TRUE(IsWindowEnabled(start_));

  PostMessageA(main_, WM_KEYDOWN, VK_RETURN, 0);
  HWND dialog = WaitForOneBox();
  ASSERT_NE(dialog, nullptr) << "Enter did not open the file dialog";
  EXPECT_NE(MessageBoxText(dialog), "CANNOT open USB Port!!!");
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
}

// The --port option, in both spellings: on this USB model's build the named port is listed
// beside "USB" and selected, and stands in for the USB device search while it is selected.
class DesktopProgramWithPort : public DesktopProgram,
                               public ::testing::WithParamInterface<const char*> {
 protected:
  std::string Arguments() const override { return std::string(" ") + GetParam(); }
};

TEST_P(DesktopProgramWithPort, ListsTheNamedPortBesideUsbAndSelectsIt) {
  EXPECT_EQ(ControlText(models_), "BT600");
  EXPECT_EQ(SendMessageA(ports_, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ControlText(ports_), "COM13");
  // No such port in the prefix: the failure is the USB model's, as for the USB search.
  PostMessageA(main_, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(start_));
  HWND box = WaitForOneBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box), "CANNOT open USB Port!!!");
  PressOk(box);
}

INSTANTIATE_TEST_SUITE_P(BothSpellings, DesktopProgramWithPort,
                         ::testing::Values("--port COM13", "--port=COM13"));

// A history that cannot be written, found only when the record is (its folder cannot be made:
// a drive that is not there; a folder as the history is refused at start-up, below): the final
// box comes as ever, and the warning only once the run has ended, with Start enabled again;
// nothing holds up the worker.
constexpr const char* kHistoryOnNoDrive = "Q:\\norvane-no-such-drive\\history.jsonl";

class DesktopProgramWithUnwritableHistory : public DesktopProgram {
 protected:
  std::string Arguments() const override {
    return std::string(" \"--history-file=") + kHistoryOnNoDrive + "\"";
  }
};

TEST_F(DesktopProgramWithUnwritableHistory, SaysTheUnkeptRecordOnceTheWindowIsIdle) {
  PostMessageA(main_, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), reinterpret_cast<LPARAM>(start_));
  HWND box = WaitForOneBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box), "CANNOT open USB Port!!!");
  PressOk(box);
  HWND warning = nullptr;
  bool startEnabled = false;
  ASSERT_TRUE(WaitFor([&] {
    for (HWND w : DialogsOwnedBy(main_)) {
      if (WindowText(w) == "History") warning = w;
    }
    startEnabled = IsWindowEnabled(start_) != FALSE;
    return warning != nullptr;
  })) << "no warning box";
  EXPECT_TRUE(startEnabled) << "the warning came before the run had ended";
  EXPECT_EQ(MessageBoxText(warning).rfind(std::string("This update is not in the history: The "
                                                      "folder Q:\\norvane-no-such-drive for the "
                                                      "history file ") +
                                              kHistoryOnNoDrive,
                                          0),
            0u)
      << MessageBoxText(warning);
  PressOk(warning);
}

struct ProcessDialogSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindProcessDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ProcessDialogSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && ClassOf(window) == "#32770" && IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

TEST(DesktopCommandLine, APortOptionGivenWronglyIsRefusedBeforeTheWindowIsShown) {
  const char* exe = std::getenv("NORVANE_DESKTOP_EXE");
  ASSERT_NE(exe, nullptr);
  norvane::test::DesktopProcess program;
  ASSERT_EQ(program.Start(exe, "--port"), "");
  ProcessDialogSearch search{GetProcessId(program.handle()), nullptr};
  ASSERT_TRUE(WaitFor([&] {
    EnumWindows(FindProcessDialog, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  })) << "no message box";
  EXPECT_EQ(WindowText(search.found), "ERROR");
  EXPECT_EQ(MessageBoxText(search.found),
            "--port needs the name of a serial port, for example --port COM3.");
  EXPECT_EQ(FindWindowA("WindowsApp", kTitle), nullptr) << "the window was shown";
  PostMessageA(search.found, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.WaitForExit(), 2);
}

// A history that can take no record (here a folder) is refused before the window is shown, as
// two names for one file are, instead of being found out after an update.
TEST(DesktopCommandLine, AHistoryThatIsAFolderIsRefusedBeforeTheWindowIsShown) {
  const char* exe = std::getenv("NORVANE_DESKTOP_EXE");
  ASSERT_NE(exe, nullptr);
  norvane::test::OwnLocalAppData state;
  const std::string folder = state.Folder();
  norvane::test::DesktopProcess program;
  ASSERT_EQ(program.Start(exe, "\"--history-file=" + folder + "\""), "");
  ProcessDialogSearch search{GetProcessId(program.handle()), nullptr};
  ASSERT_TRUE(WaitFor([&] {
    EnumWindows(FindProcessDialog, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  })) << "no message box";
  EXPECT_EQ(WindowText(search.found), "ERROR");
  EXPECT_EQ(MessageBoxText(search.found), "The history file " + folder +
                                              " is a folder, not a file (name a file with "
                                              "--history-file).");
  EXPECT_EQ(FindWindowA("WindowsApp", kTitle), nullptr) << "the window was shown";
  PostMessageA(search.found, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.WaitForExit(), 2);
}

// A shortcut with an argument, a file dropped on the program: the window starts all the same.
TEST(DesktopCommandLine, AnUnknownArgumentIsIgnoredAndTheWindowStarts) {
  const char* exe = std::getenv("NORVANE_DESKTOP_EXE");
  ASSERT_NE(exe, nullptr);
  norvane::test::DesktopProcess program;
  ASSERT_EQ(program.Start(exe, "--prot COM13 \"C:\\images\\new firmware.bin\""), "");
  HWND main = program.WaitForMainWindow();
  ASSERT_NE(main, nullptr) << "the window did not start";
  HWND ports = GetDlgItem(main, 7);
  EXPECT_EQ(SendMessageA(ports, CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(ControlText(ports), "USB");
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
}

// --help and --version go to the standard output the program was given, without a window.
TEST(DesktopCommandLine, HelpAndVersionArePrintedWithoutAWindow) {
  const char* exe = std::getenv("NORVANE_DESKTOP_EXE");
  ASSERT_NE(exe, nullptr);
  const struct {
    const char* arguments;
    const char* holds;
  } cases[] = {
      {"extra --help",
       "usage: norvane-fwupdate [--port NAME] [--trace FILE] [--history-file FILE]"},
      {"--port COM3 --version", "norvane-fwupdate "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::string command = std::string("\"") + exe + "\" " + c.arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION info{};
    norvane::test::OwnLocalAppData state;  // it writes nothing, but were it to, not the user's
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, state.Block(),
                               nullptr, &startup, &info));
    CloseHandle(writeEnd);
    std::string out;
    char chunk[512];
    DWORD got = 0;
    while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) out.append(chunk, got);
    CloseHandle(readEnd);
    ASSERT_EQ(WaitForSingleObject(info.hProcess, kWaitMs), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_NE(out.find(c.holds), std::string::npos) << out;
    EXPECT_EQ(FindWindowA("WindowsApp", kTitle), nullptr) << "a window was shown";
  }
}

// A named function, for the system's calling convention (see desktop_process.h).
BOOL CALLBACK FindTooltip(HWND window, LPARAM out) {
  if (ClassOf(window) == "tooltips_class32") {
    *reinterpret_cast<HWND*>(out) = window;
    return FALSE;
  }
  return TRUE;
}

// A long name given with --port: the dropped list grows to show it whole, the closed list keeps
// its size, and the list has a tooltip (which shows the selected entry whole).
class DesktopProgramWithLongPort : public DesktopProgram {
 protected:
  static constexpr char kName[] = "\\\\.\\GLOBALROOT\\Device\\BenchSerialAdapter0042";
  std::string Arguments() const override { return std::string(" --port ") + kName; }
};

TEST_F(DesktopProgramWithLongPort, TheDroppedListShowsItWholeAndTheListHasATooltip) {
  ASSERT_EQ(ControlText(ports_), kName);
  RECT closed{};
  GetWindowRect(ports_, &closed);
  EXPECT_EQ(closed.right - closed.left, 100);
  EXPECT_GT(SendMessageA(ports_, CB_GETDROPPEDWIDTH, 0, 0), 100 + 60)
      << "the dropped list is not wider than the control";

  // The list has its tooltip (one tool, the list). What it shows comes from the window when the
  // mouse rests on the list, which this test cannot bring about under Wine on a bare X server.
  HWND tooltip = nullptr;
  EnumThreadWindows(GetWindowThreadProcessId(main_, nullptr), FindTooltip,
                    reinterpret_cast<LPARAM>(&tooltip));
  ASSERT_NE(tooltip, nullptr) << "no tooltip";
  EXPECT_EQ(GetWindow(tooltip, GW_OWNER), main_);
  EXPECT_EQ(SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
}

}  // namespace
