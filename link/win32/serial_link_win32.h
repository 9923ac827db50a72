// The link over a Win32 communications handle: a COM port opened by name, or the PLC's USB
// device opened through its interface path. Line settings through the DCB, time-outs through
// COMMTIMEOUTS. A COM port is opened for overlapped I/O: each WriteFile and ReadFile is waited
// for together with the link's wake event, so that a stop ends one under way at once (the I/O
// is cancelled). The USB device's handle, opened as its search opens it, is read and written
// synchronously; there a read ends at its own time-out.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "link/link.h"

namespace norvane {

class Win32SerialLink final : public Link {
 public:
  // Takes ownership of an open handle. `timeDivisor` divides the time-outs; only tests pass it.
  // `overlapped`: the handle was opened with FILE_FLAG_OVERLAPPED, and every wait also watches
  // `wake` (an event the link does not own).
  explicit Win32SerialLink(HANDLE handle, unsigned timeDivisor = 1, bool overlapped = false,
                           LinkWake wake = {});
  ~Win32SerialLink() override;
  Win32SerialLink(const Win32SerialLink&) = delete;
  Win32SerialLink& operator=(const Win32SerialLink&) = delete;

  void ConfigureLine(LineProfile profile) override;
  void SetTimeouts(TimeoutProfile profile) override;
  std::size_t Write(std::span<const std::uint8_t> bytes) override;
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  std::size_t DiscardInput() override;
  bool Gone() const override { return gone_; }

 private:
  // One ReadFile or WriteFile, waited for with the wake event on an overlapped handle. Returns
  // the count moved; a failure or the wake marks the link gone.
  DWORD Transfer(bool write, void* data, DWORD count);

  HANDLE handle_;
  unsigned timeDivisor_;
  bool overlapped_;
  HANDLE wake_ = nullptr;    // not owned
  HANDLE ioDone_ = nullptr;  // the OVERLAPPED's event, manual reset
  DWORD ioBound_ = 0;        // ms: how long an I/O may take before it is cancelled
  bool gone_ = false;
};

// What ConfigureLine makes of the DCB the port reports: the profile's speed and framing, DTR and
// RTS off, no software flow control, no NUL stripping, no abort on error; every other member as
// it was.
void ApplyLineProfile(DCB& dcb, LineProfile profile);

// The path CreateFileA opens for a port-list name: the name in the device namespace ("COM12" ->
// "\\.\COM12"); a device path (one that starts with \\.\ or \\?\) is used as it is.
std::string DevicePathOfPort(const std::string& name);

// Opens the COM port that a port-list name names, through DevicePathOfPort (CreateFileA, read
// and write, not shared, existing device only, overlapped). On failure the reason is the
// system's message for the error, after the name as given. The link's waits watch `wake`.
OpenResult OpenSerialPort(const std::string& name, unsigned timeDivisor = 1, LinkWake wake = {});

// The system's message for a Win32 error code, as one sentence without a trailing line break.
std::string SystemErrorText(DWORD error);

}  // namespace norvane
