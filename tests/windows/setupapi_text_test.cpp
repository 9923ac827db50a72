// The text rules of the SetupAPI searches: port-list entries from friendly names, the USB
// match text and the interface path buffer.
#include "link/win32/setupapi_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace norvane {
namespace {

struct FriendlyNameCase {
  const char* friendlyName;
  std::optional<std::string> entry;
};

TEST(PortEntryFromFriendlyName, TakesTheTextFromCOMToTheLastClosingBracket) {
  const FriendlyNameCase cases[] = {
      {"Communications Port (COM1)", "COM1"},
      {"USB Serial Port (COM12)", "COM12"},
      // Runs to the last ")" of the name, not the first one after the port.
      {"X (COM3) (Y)", "COM3) (Y"},
      // The first "(COM" counts: here the entry would run to 13 characters.
      {"A (COM4) B (COM5)", std::nullopt},
      // Exactly nine characters still fit the port list.
      {"P (COM123456)", "COM123456"},
      // Ten would not: such a device never enters the list.
      {"P (COM1234567)", std::nullopt},
      {"X (COM3) (Yzz)", std::nullopt},
      // No "(COM", or no ")" after it.
      {"Intel(R) USB 3.0 Root Hub", std::nullopt},
      {"Printer (LPT1)", std::nullopt},
      {"Broken (COM7", std::nullopt},
      {"(x) Broken (COM7", std::nullopt},
      // The test is case-sensitive, like the search it stands for.
      {"Port (com2)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PortEntryFromFriendlyName(c.friendlyName), c.entry) << c.friendlyName;
  }
}

TEST(UsbMatchText, MatchesOnlyTheLowerCaseVendorAndProductIdOfThePath) {
  const std::string match = UsbMatchText("0a1b");
  EXPECT_EQ(match, "vid_0a1b&pid_0001");
  struct {
    const char* path;
    bool matches;
  } cases[] = {
      {R"(\\?\usb#vid_0a1b&pid_0001#5&1a2b3c4d&0&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed})", true},
      {R"(\\?\USB#VID_0A1B&PID_0001#5&1a2b3c4d&0&2#{a5dcbf10-6530-11d2-901f-00c04fb951ed})", false},
      {R"(\\?\usb#vid_0A1B&pid_0001#6&0)", false},
      {R"(\\?\usb#VID_0a1b&pid_0001#6&0)", false},
      {R"(\\?\usb#vid_0a1b&PID_0001#6&0)", false},
      {R"(\\?\usb#vid_0a1b&pid_0002#6&0)", false},
      {R"(\\?\usb#vid_0a1c&pid_0001#6&0)", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathHoldsMatchText(c.path, match), c.matches) << c.path;
  }
}

TEST(FitsInterfacePathBuffer, LeavesRoomForBackslashPipeNameAndZero) {
  EXPECT_EQ(kInterfacePathBufferSize, 300u);
  // Empty pipe name: path, backslash and zero in 300 bytes.
  EXPECT_TRUE(FitsInterfacePathBuffer(298, 0));
  EXPECT_FALSE(FitsInterfacePathBuffer(299, 0));
  EXPECT_TRUE(FitsInterfacePathBuffer(288, 10));
  EXPECT_FALSE(FitsInterfacePathBuffer(289, 10));
  EXPECT_TRUE(FitsInterfacePathBuffer(0, 0));
}

}  // namespace
}  // namespace norvane
