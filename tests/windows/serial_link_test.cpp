// The Win32 serial link over a COM port of the Wine prefix that a pseudo-terminal stands behind
// (tests/windows/pty_com_port.py). The port name comes in NORVANE_TEST_COM_PORT. CTest runs the
// silent-line cases on a port whose other side stays quiet, and the transfer case on one whose
// other side sends back every byte it receives.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "link/win32/serial_link_win32.h"

namespace norvane {
namespace {

constexpr unsigned kTimeDivisor = 10;

std::string PortName() {
  const char* port = std::getenv("NORVANE_TEST_COM_PORT");
  return port != nullptr ? port : "";
}

std::unique_ptr<Link> OpenTestPort() {
  OpenResult opened = OpenSerialPort(PortName(), kTimeDivisor);
  EXPECT_TRUE(opened.link) << opened.reason;
  return std::move(opened.link);
}

// Reads until `count` bytes have come or a read returns nothing.
std::vector<std::uint8_t> ReadUpTo(Link& link, std::size_t count) {
  std::vector<std::uint8_t> received(count);
  std::size_t got = 0;
  while (got < count) {
    const std::size_t n = link.Read(std::span(received).subspan(got));
    if (n == 0) break;
    got += n;
  }
  received.resize(got);
  return received;
}

TEST(Win32SerialLinkSilent, ReadReturnsNothingAfterTheScaledProfileTimeOut) {
  auto link = OpenTestPort();
  ASSERT_TRUE(link);
  struct {
    TimeoutProfile profile;
    std::chrono::milliseconds scaled;
  } cases[] = {{TimeoutProfile::WakeUp, std::chrono::milliseconds(200 / kTimeDivisor)},
               {TimeoutProfile::Standard, std::chrono::milliseconds(3000 / kTimeDivisor)}};
  for (const auto& c : cases) {
    link->ConfigureLine(LineProfile::Application);
    link->SetTimeouts(c.profile);
    std::uint8_t buffer[19];
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(link->Read(buffer), 0u);
    const auto waited = std::chrono::steady_clock::now() - begin;
    // Windows timers run in steps of about 16 ms.
    EXPECT_GE(waited, c.scaled - std::chrono::milliseconds(20));
    EXPECT_LT(waited, std::chrono::seconds(10)) << "hang guard";
  }
}

TEST(Win32SerialLinkEcho, TransferProfileCarriesEveryByteValueUnchanged) {
  auto link = OpenTestPort();
  ASSERT_TRUE(link);
  link->ConfigureLine(LineProfile::Transfer);
  link->SetTimeouts(TimeoutProfile::Standard);
  // 0x11 and 0x13 (XON, XOFF), 0x1A, CR and LF, the high bit: all must pass as they are.
  std::vector<std::uint8_t> block(512);
  std::iota(block.begin(), block.end(), std::uint8_t{0});
  EXPECT_EQ(link->Write(block), block.size());
  EXPECT_EQ(ReadUpTo(*link, block.size()), block);
}

TEST(Win32SerialLinkSilent, PortThatIsNotThereIsRefusedWithTheSystemsReason) {
  const OpenResult opened = OpenSerialPort("COM250");
  EXPECT_FALSE(opened.link);
  EXPECT_NE(opened.reason.find("COM250"), std::string::npos) << opened.reason;
  EXPECT_GT(opened.reason.size(), std::string("COM250: ").size()) << opened.reason;
}

}  // namespace
}  // namespace norvane
