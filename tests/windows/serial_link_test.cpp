// The Win32 serial link over a COM port of the Wine prefix that a pseudo-terminal stands behind
// (tests/windows/pty_com_port.py). The port name comes in NORVANE_TEST_COM_PORT. CTest runs the
// silent-line cases on a port whose other side stays quiet (a two-digit one), and the echo cases
// on one whose other side sends back every byte it receives.
#include <gtest/gtest.h>

#include <windows.h>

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

std::unique_ptr<Link> OpenTestPort(const std::string& name = PortName()) {
  OpenResult opened = OpenSerialPort(name, kTimeDivisor);
  EXPECT_TRUE(opened.link) << opened.reason;
  return std::move(opened.link);
}

// The port opened directly, for the cases that look at the handle's DCB beside the link.
HANDLE OpenRawPort() {
  const std::string path = "\\\\.\\" + PortName();
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
  return handle;
}

DCB ReadDcb(HANDLE handle) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  EXPECT_TRUE(GetCommState(handle, &dcb)) << "error " << GetLastError();
  return dcb;
}

// Waits (at most 5 s, in 10 ms steps) until the driver holds `count` received bytes.
bool WaitForWaitingBytes(HANDLE handle, DWORD count) {
  const ULONGLONG end = GetTickCount64() + 5000;
  for (;;) {
    COMSTAT status{};
    DWORD errors = 0;
    if (ClearCommError(handle, &errors, &status) && status.cbInQue >= count) return true;
    if (GetTickCount64() > end) return false;
    Sleep(10);
  }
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
    EXPECT_FALSE(link->Gone()) << "a time-out on a silent line is no line gone away";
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

TEST(Win32SerialLinkEcho, PortOpensUnderItsDeviceNamespaceNameAsGiven) {
  // A name that is already a device path is not put into the namespace a second time.
  auto link = OpenTestPort("\\\\.\\" + PortName());
  ASSERT_TRUE(link);
  link->ConfigureLine(LineProfile::Transfer);
  link->SetTimeouts(TimeoutProfile::Standard);
  const std::vector<std::uint8_t> bytes{0x55, 0xAA, 0x06};
  EXPECT_EQ(link->Write(bytes), bytes.size());
  EXPECT_EQ(ReadUpTo(*link, bytes.size()), bytes);
}

TEST(Win32SerialLinkEcho, DiscardInputDropsAndCountsWhatIsWaitingAndLaterBytesStillArrive) {
  HANDLE handle = OpenRawPort();
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  Win32SerialLink link(handle, kTimeDivisor);
  link.ConfigureLine(LineProfile::Transfer);
  link.SetTimeouts(TimeoutProfile::Standard);
  // More than the link's scratch buffer takes at once, so that it has to read several times.
  std::vector<std::uint8_t> stale(700);
  std::iota(stale.begin(), stale.end(), std::uint8_t{1});
  ASSERT_EQ(link.Write(stale), stale.size());
  ASSERT_TRUE(WaitForWaitingBytes(handle, static_cast<DWORD>(stale.size())))
      << "the echo did not come back";

  EXPECT_EQ(link.DiscardInput(), stale.size());
  EXPECT_EQ(link.DiscardInput(), 0u) << "nothing is left after the first call";

  const std::uint8_t later[] = {0x15};
  ASSERT_EQ(link.Write(later), 1u);
  EXPECT_EQ(ReadUpTo(link, 1), std::vector<std::uint8_t>{0x15});
}

TEST(Win32SerialLinkEcho, TransferProfilePutsALeftOverPortBackToAPlainLine) {
  // Wine's serial driver on a pseudo-terminal keeps the speed and the software flow control of a
  // DCB, but neither 7 data bits with parity (the pseudo-terminal drops them, and the
  // application profile's SetCommState fails) nor abort-on-error: ApplyLineProfile below covers
  // those members.
  HANDLE handle = OpenRawPort();
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  Win32SerialLink link(handle, kTimeDivisor);
  DCB left = ReadDcb(handle);
  left.BaudRate = 9600;
  left.fOutX = TRUE;
  left.fInX = TRUE;
  ASSERT_TRUE(SetCommState(handle, &left)) << "error " << GetLastError();
  const DCB kept = ReadDcb(handle);
  ASSERT_EQ(kept.fOutX, 1u);
  ASSERT_EQ(kept.fInX, 1u);

  link.ConfigureLine(LineProfile::Transfer);
  const DCB dcb = ReadDcb(handle);
  EXPECT_EQ(dcb.BaudRate, 115200u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.fOutX, 0u);
  EXPECT_EQ(dcb.fInX, 0u);
}

// A DCB as a port may report it after another program: every flag set, DTR and RTS in handshake
// or toggle mode, limits and characters of its own.
DCB LeftOverDcb() {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = 57600;
  dcb.fBinary = TRUE;
  dcb.fParity = TRUE;
  dcb.fOutxCtsFlow = TRUE;
  dcb.fOutxDsrFlow = TRUE;
  dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
  dcb.fDsrSensitivity = TRUE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = TRUE;
  dcb.fInX = TRUE;
  dcb.fErrorChar = TRUE;
  dcb.fNull = TRUE;
  dcb.fRtsControl = RTS_CONTROL_TOGGLE;
  dcb.fAbortOnError = TRUE;
  dcb.XonLim = 2048;
  dcb.XoffLim = 512;
  dcb.ByteSize = 6;
  dcb.Parity = MARKPARITY;
  dcb.StopBits = TWOSTOPBITS;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.ErrorChar = 0x3F;
  dcb.EofChar = 0x1A;
  dcb.EvtChar = 0x7E;
  return dcb;
}

TEST(ApplyLineProfile, SetsTheProfileClearsAbortOnErrorAndFlowControlAndKeepsTheRest) {
  const struct {
    LineProfile profile;
    DWORD baud;
    BYTE byteSize;
    BYTE parity;
  } cases[] = {{LineProfile::Application, 9600, 7, EVENPARITY},
               {LineProfile::Transfer, 115200, 8, NOPARITY}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud);
    const DCB before = LeftOverDcb();
    DCB dcb = before;
    ApplyLineProfile(dcb, c.profile);
    // The profile's line.
    EXPECT_EQ(dcb.BaudRate, c.baud);
    EXPECT_EQ(dcb.ByteSize, c.byteSize);
    EXPECT_EQ(dcb.Parity, c.parity);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
    // What would drop or insert bytes, or stop the line after one framing or parity error.
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fInX, 0u);
    EXPECT_EQ(dcb.fNull, 0u);
    EXPECT_EQ(dcb.fAbortOnError, 0u);
    // Everything else as the port reported it.
    EXPECT_EQ(dcb.DCBlength, before.DCBlength);
    EXPECT_EQ(dcb.fBinary, before.fBinary);
    EXPECT_EQ(dcb.fParity, before.fParity);
    EXPECT_EQ(dcb.fOutxCtsFlow, before.fOutxCtsFlow);
    EXPECT_EQ(dcb.fOutxDsrFlow, before.fOutxDsrFlow);
    EXPECT_EQ(dcb.fDsrSensitivity, before.fDsrSensitivity);
    EXPECT_EQ(dcb.fTXContinueOnXoff, before.fTXContinueOnXoff);
    EXPECT_EQ(dcb.fErrorChar, before.fErrorChar);
    EXPECT_EQ(dcb.XonLim, before.XonLim);
    EXPECT_EQ(dcb.XoffLim, before.XoffLim);
    EXPECT_EQ(dcb.XonChar, before.XonChar);
    EXPECT_EQ(dcb.XoffChar, before.XoffChar);
    EXPECT_EQ(dcb.ErrorChar, before.ErrorChar);
    EXPECT_EQ(dcb.EofChar, before.EofChar);
    EXPECT_EQ(dcb.EvtChar, before.EvtChar);
  }
}

TEST(Win32SerialLinkSilent, PortThatIsNotThereIsRefusedWithTheSystemsReasonUnderItsOwnName) {
  for (const char* name : {"COM250", "COM7x"}) {
    const OpenResult opened = OpenSerialPort(name);
    EXPECT_FALSE(opened.link);
    EXPECT_EQ(opened.reason.rfind(std::string(name) + ": ", 0), 0u) << opened.reason;
    EXPECT_GT(opened.reason.size(), std::string(name).size() + 2) << opened.reason;
  }
}

TEST(DevicePathOfPort, PutsPortListNamesIntoTheDeviceNamespaceAndKeepsDevicePaths) {
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"COM1", "\\\\.\\COM1"},
      {"COM9", "\\\\.\\COM9"},
      {"COM10", "\\\\.\\COM10"},
      {"COM12", "\\\\.\\COM12"},
      {"COM256", "\\\\.\\COM256"},
      {"\\\\.\\COM12", "\\\\.\\COM12"},
      {"\\\\?\\usb#vid_fff0&pid_0001#1#{a5dcbf10}", "\\\\?\\usb#vid_fff0&pid_0001#1#{a5dcbf10}"},
  };
  for (const auto& c : cases) EXPECT_EQ(DevicePathOfPort(c.name), c.path) << c.name;
}

}  // namespace
}  // namespace norvane
