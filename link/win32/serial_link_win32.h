// The link over a Win32 communications handle: a COM port opened by name, or the PLC's USB
// device opened through its interface path. Line settings through the DCB, time-outs through
// COMMTIMEOUTS, synchronous WriteFile and ReadFile.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "link/link.h"

namespace norvane {

class Win32SerialLink final : public Link {
 public:
  // Takes ownership of an open handle. `timeDivisor` divides the time-outs; only tests pass it.
  explicit Win32SerialLink(HANDLE handle, unsigned timeDivisor = 1);
  ~Win32SerialLink() override;
  Win32SerialLink(const Win32SerialLink&) = delete;
  Win32SerialLink& operator=(const Win32SerialLink&) = delete;

  void ConfigureLine(LineProfile profile) override;
  void SetTimeouts(TimeoutProfile profile) override;
  std::size_t Write(std::span<const std::uint8_t> bytes) override;
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  std::size_t DiscardInput() override;

 private:
  HANDLE handle_;
  unsigned timeDivisor_;
};

// What ConfigureLine makes of the DCB the port reports: the profile's speed and framing, DTR and
// RTS off, no software flow control, no NUL stripping, no abort on error; every other member as
// it was.
void ApplyLineProfile(DCB& dcb, LineProfile profile);

// The path CreateFileA opens for a port-list name: the name in the device namespace ("COM12" ->
// "\\.\COM12"); a device path (one that starts with \\.\ or \\?\) is used as it is.
std::string DevicePathOfPort(const std::string& name);

// Opens the COM port that a port-list name names, through DevicePathOfPort (CreateFileA, read
// and write, not shared, existing device only). On failure the reason is the system's message
// for the error, after the name as given.
OpenResult OpenSerialPort(const std::string& name, unsigned timeDivisor = 1);

// The system's message for a Win32 error code, as one sentence without a trailing line break.
std::string SystemErrorText(DWORD error);

}  // namespace norvane
