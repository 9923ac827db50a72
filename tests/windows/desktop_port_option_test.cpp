// The desktop program's --port option: the command-line rule, and the port list it fills, on a
// real drop-down list of this process.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/win32/desktop_options.h"
#include "app/win32/port_list_fill.h"
#include "app/win32/window_globals.h"

namespace norvane::win32 {
namespace {

// Taking a vector by value lets a table row's braced list be passed on as it stands; the views
// point at string literals, so they outlive the call.
DesktopOptions Parse(std::vector<std::string_view> arguments) {
  return ParseDesktopArguments(arguments);
}

TEST(ParseDesktopArguments, TakesThePortInBothSpellingsAndIgnoresTheRest) {
  // A row with neither a port nor an error text stands for arguments that are ignored: the parse
  // succeeds and leaves the port unset.
  const struct {
    std::vector<std::string_view> arguments;
    std::optional<std::string> port;
    const char* errorHolds;  // nullptr: accepted
  } cases[] = {
      {{}, std::nullopt, nullptr},
      {{"--port", "COM12"}, "COM12", nullptr},
      {{"--port=COM12"}, "COM12", nullptr},
      {{"--port", "\\\\.\\COM3"}, "\\\\.\\COM3", nullptr},
      {{"--port=a b"}, "a b", nullptr},
      {{"--port"}, std::nullopt, "--port needs the name of a serial port"},
      {{"--port="}, std::nullopt, "--port needs the name of a serial port"},
      {{"--port", ""}, std::nullopt, "--port needs the name of a serial port"},
      {{"--port", "COM1", "--port=COM2"}, std::nullopt, "more than once"},
      {{"--port=COM1\nX"}, std::nullopt, "control characters"},
      {{"--port", "COM1\t"}, std::nullopt, "control characters"},
      // Anything else is ignored: a file dropped on the program, a shortcut's extra argument.
      {{"--prot", "COM1"}, std::nullopt, nullptr},
      {{"C:\\images\\new.bin"}, std::nullopt, nullptr},
      {{"--port", "COM1", "extra"}, "COM1", nullptr},
      {{"-port=COM1", "--PORT=COM2", "--portx=COM3"}, std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (std::string_view a : c.arguments) trace += std::string(a) + " ";
    SCOPED_TRACE(trace);
    const DesktopOptions options = Parse(c.arguments);
    if (c.errorHolds == nullptr) {
      EXPECT_EQ(options.error, "");
      EXPECT_EQ(options.port, c.port);
    } else {
      // The error is matched by substring, so a row pins the telling part of the message and not
      // its full wording. The port must stay unset even where a valid one came first, as in COM1
      // followed by a second --port.
      EXPECT_NE(options.error.find(c.errorHolds), std::string::npos) << options.error;
      EXPECT_FALSE(options.port);
    }
  }
}

// A sorted drop-down list like the program's port list, on a window of this process.
class PortList : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 300, 300, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    list_ = CreateWindowExA(0, "COMBOBOX", "",
                            WS_CHILD | WS_VSCROLL | CBS_HASSTRINGS | CBS_SORT | CBS_DROPDOWNLIST, 0,
                            0, 100, 200, parent_, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(list_, nullptr);
    totalComPort = 0;
  }
  void TearDown() override {
    DestroyWindow(parent_);
    commandLinePort.reset();
    totalComPort = 0;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    const LRESULT count = SendMessageA(list_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char text[64] = {};
      SendMessageA(list_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      entries.emplace_back(text);
    }
    return entries;
  }
  std::string Selected() const {
    const LRESULT position = SendMessageA(list_, CB_GETCURSEL, 0, 0);
    if (position < 0) return "(none)";
    return Entries()[static_cast<std::size_t>(position)];
  }
  void Add(const char* entry) {
    SendMessageA(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    ++totalComPort;
  }

  HWND parent_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(PortList, NamedPortIsAddedOnceAndSelected) {
  Add("COM1");
  Add("COM3");
  // CBS_SORT puts COM12 after COM1 (position 0) and before COM3, so it takes position 1 and COM3
  // moves to 2.
  const int position = SelectPortEntry(list_, "COM12");
  EXPECT_EQ(position, 1);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"COM1", "COM12", "COM3"}));
  EXPECT_EQ(Selected(), "COM12");
  EXPECT_EQ(totalComPort, 3) << "the added entry is removed with the others on a refill";

  // A port the system lists is selected, not added again (Windows port names ignore case).
  SelectPortEntry(list_, "com3");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"COM1", "COM12", "COM3"}));
  // The text is read back from the list, so it has the listed spelling and not the "com3" asked
  // for.
  EXPECT_EQ(Selected(), "COM3");
}

TEST_F(PortList, UsbModelListsTheNamedPortBesideTheUsbEntry) {
  EnumUSBPort(list_);
  EXPECT_EQ(Entries(), std::vector<std::string>{"USB"});
  EXPECT_EQ(Selected(), "USB");
  commandLinePort = "COM14";
  EnumUSBPort(list_);
  // The second fill shows that a refill replaces the entries: if it appended, the list would hold
  // four and COM14 twice.
  EnumUSBPort(list_);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"COM14", "USB"}));
  EXPECT_EQ(Selected(), "USB") << "the fill selects USB; the window then selects the named port";
  EXPECT_EQ(totalComPort, 2);
}

TEST_F(PortList, ComPortFillKeepsTheNamedPortThroughARefill) {
  // Under Wine the system lists no COM port: the list then holds the named port alone.
  commandLinePort = "COM14";
  EnumComPort(list_);
  EnumComPort(list_);
  const auto entries = Entries();
  // The system's own ports differ between machines, so the test checks that COM14 occurs once and
  // that the counter matches the list, not the exact entries.
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "COM14"), 1);
  EXPECT_EQ(static_cast<int>(entries.size()), totalComPort);
}

}  // namespace
}  // namespace norvane::win32
