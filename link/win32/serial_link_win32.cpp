#include "link/win32/serial_link_win32.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "link/timeout_profiles.h"

namespace norvane {

namespace {

// The line profiles as DCB values.
struct LineValues {
  DWORD baud;
  BYTE byteSize;
  BYTE parity;
  BYTE stopBits;
};

constexpr LineValues LineValuesOf(LineProfile profile) {
  switch (profile) {
    case LineProfile::Application: return {9600, 7, EVENPARITY, ONESTOPBIT};
    case LineProfile::Transfer: return {115200, 8, NOPARITY, ONESTOPBIT};
  }
  return {9600, 7, EVENPARITY, ONESTOPBIT};
}

static_assert(sizeof(DCB) == 28, "the DCB length field is 28 on every Windows architecture");

DWORD Scaled(std::chrono::milliseconds value, unsigned divisor) {
  const auto ms = static_cast<DWORD>(value.count());
  return divisor <= 1 ? ms : std::max<DWORD>(1, ms / divisor);
}

// How an overlapped I/O that ran out of time or was cancelled may end: not a line gone away.
// Windows completes a read at its time-out with what it has; Wine reports the same end as
// ERROR_TIMEOUT.
bool TimedOutOrCancelled(DWORD error) {
  return error == ERROR_OPERATION_ABORTED || error == ERROR_TIMEOUT || error == ERROR_SEM_TIMEOUT ||
         error == ERROR_COUNTER_TIMEOUT;
}

DWORD ClampedCount(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

}  // namespace

// A wait for one I/O past the time-out it runs under: the driver ends it at that time-out; a
// driver that does not is cancelled this much later.
constexpr DWORD kIoMargin = 2000;

Win32SerialLink::Win32SerialLink(HANDLE handle, unsigned timeDivisor, bool overlapped,
                                 LinkWake wake)
    : handle_(handle), timeDivisor_(timeDivisor == 0 ? 1 : timeDivisor), overlapped_(overlapped) {
  if (overlapped_) {
    ioDone_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wake.Watched()) wake_ = reinterpret_cast<HANDLE>(wake.native);
  }
  const TimeoutValues standard = TimeoutsOf(TimeoutProfile::Standard);
  ioBound_ = std::max(Scaled(standard.readTotal, timeDivisor_),
                      Scaled(standard.writeTotal, timeDivisor_)) +
             kIoMargin;
}

Win32SerialLink::~Win32SerialLink() {
  CloseHandle(handle_);
  if (ioDone_ != nullptr) CloseHandle(ioDone_);
}

DWORD Win32SerialLink::Transfer(bool write, void* data, DWORD count) {
  if (!overlapped_ || ioDone_ == nullptr) {
    DWORD done = 0;
    const BOOL ok = write ? WriteFile(handle_, data, count, &done, nullptr)
                          : ReadFile(handle_, data, count, &done, nullptr);
    if (!ok) {
      gone_ = true;
      return 0;
    }
    return done;
  }
  OVERLAPPED io{};
  io.hEvent = ioDone_;
  ResetEvent(ioDone_);
  const BOOL started = write ? WriteFile(handle_, data, count, nullptr, &io)
                             : ReadFile(handle_, data, count, nullptr, &io);
  if (!started && GetLastError() != ERROR_IO_PENDING) {
    gone_ = true;  // the device went away, or refuses every I/O
    return 0;
  }
  if (!started) {
    const HANDLE waits[2] = {ioDone_, wake_};
    const DWORD woke = WaitForMultipleObjects(wake_ != nullptr ? 2 : 1, waits, FALSE, ioBound_);
    if (woke != WAIT_OBJECT_0) {
      // The stop, or a driver that overran its time-out: what has arrived is kept.
      CancelIoEx(handle_, &io);
      if (woke == WAIT_OBJECT_0 + 1) gone_ = true;
    }
  }
  DWORD done = 0;
  if (!GetOverlappedResult(handle_, &io, &done, TRUE) && !TimedOutOrCancelled(GetLastError())) {
    gone_ = true;
  }
  return done;
}

void ApplyLineProfile(DCB& dcb, LineProfile profile) {
  const LineValues values = LineValuesOf(profile);
  dcb.BaudRate = values.baud;
  dcb.ByteSize = values.byteSize;
  dcb.Parity = values.parity;
  dcb.StopBits = values.stopBits;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  // Software flow control and NUL stripping drop bytes: an XON or XOFF byte or a zero in the
  // loader's replies would vanish, and the driver would put its own XON and XOFF between the
  // image bytes. A port left with them on by another program is therefore put back to a plain
  // line.
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fNull = FALSE;
  // With abort-on-error, one parity or framing error (likeliest around the switch to 115200)
  // fails every later read and write until the error is cleared; the exchanges' retries could
  // then never succeed. Errors are left to the frames' own checks instead.
  dcb.fAbortOnError = FALSE;
  // Every other setting keeps what the port reported.
}

void Win32SerialLink::ConfigureLine(LineProfile profile) {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  GetCommState(handle_, &dcb);  // the results of both calls are not examined
  ApplyLineProfile(dcb, profile);
  SetCommState(handle_, &dcb);
}

void Win32SerialLink::SetTimeouts(TimeoutProfile profile) {
  const TimeoutValues values = TimeoutsOf(profile);
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = Scaled(values.readTotal, timeDivisor_);
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = Scaled(values.writeTotal, timeDivisor_);
  SetCommTimeouts(handle_, &timeouts);  // not examined
  ioBound_ = std::max(timeouts.ReadTotalTimeoutConstant, timeouts.WriteTotalTimeoutConstant) +
             kIoMargin;
}

std::size_t Win32SerialLink::Write(std::span<const std::uint8_t> bytes) {
  // WriteFile takes no const buffer pointer through the shared helper; it does not write to it.
  return Transfer(true, const_cast<std::uint8_t*>(bytes.data()), ClampedCount(bytes.size()));
}

std::size_t Win32SerialLink::Read(std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return 0;
  return Transfer(false, buffer.data(), ClampedCount(buffer.size()));
}

std::size_t Win32SerialLink::DiscardInput() {
  // Read what the driver holds rather than purge it, so that the count is exact. With the
  // read interval at MAXDWORD, a read of bytes that are already waiting returns at once.
  std::size_t dropped = 0;
  for (;;) {
    COMSTAT status{};
    DWORD errors = 0;
    if (!ClearCommError(handle_, &errors, &status)) {
      gone_ = true;
      return dropped;
    }
    if (status.cbInQue == 0) return dropped;
    std::uint8_t scratch[256];
    const DWORD ask = std::min<DWORD>(status.cbInQue, sizeof scratch);
    const DWORD received = Transfer(false, scratch, ask);
    if (received == 0) return dropped;
    dropped += received;
  }
}

std::string SystemErrorText(DWORD error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<char*>(&text), 0,
                                      nullptr);
  std::string message = length != 0 && text != nullptr ? std::string(text, length)
                                                       : "Windows error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

std::string DevicePathOfPort(const std::string& name) {
  constexpr std::string_view kDeviceNamespace = "\\\\.\\";
  // A device path (\\.\COM12, or an interface path \\?\usb#... given in place of the USB
  // search) is opened as it is.
  if (name.starts_with(kDeviceNamespace) || name.starts_with("\\\\?\\")) return name;
  return std::string(kDeviceNamespace) + name;
}

OpenResult OpenSerialPort(const std::string& name, unsigned timeDivisor, LinkWake wake) {
  // The bare names reach COM1 to COM9 only; every port, COM10 and above too, is reachable in the
  // device namespace. Messages keep the port-list name.
  const std::string path = DevicePathOfPort(name);
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    std::string reason = name + ": " + SystemErrorText(error);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      reason += " Check the cable and that the port name is one of the present COM ports.";
    } else if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
      reason += " Another program holds the port; close it and try again.";
    }
    return {nullptr, reason};
  }
  return {std::make_unique<Win32SerialLink>(handle, timeDivisor, true, wake), {}};
}

}  // namespace norvane
