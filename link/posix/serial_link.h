// The termios serial link: one exclusively opened serial device in raw mode.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "link/link.h"

namespace norvane {

class PosixSerialLink final : public Link {
 public:
  // Takes ownership of fd, an open, non-blocking descriptor of a serial device. The time-outs
  // of every profile are divided by timeDivisor (tests only; the shipped programs use 1). The
  // standard profile is in force until SetTimeouts chooses another. Every wait also watches
  // `wake` (a descriptor the link does not own).
  explicit PosixSerialLink(int fd, unsigned timeDivisor = 1, LinkWake wake = {});
  ~PosixSerialLink() override;
  PosixSerialLink(const PosixSerialLink&) = delete;
  PosixSerialLink& operator=(const PosixSerialLink&) = delete;

  void ConfigureLine(LineProfile profile) override;
  void SetTimeouts(TimeoutProfile profile) override;
  std::size_t Write(std::span<const std::uint8_t> bytes) override;
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  std::size_t DiscardInput() override;
  bool Gone() const override { return gone_; }

 private:
  int fd_;
  int wake_;  // -1: none
  bool gone_ = false;
  unsigned timeDivisor_;
  std::chrono::nanoseconds readTotal_;
  std::chrono::nanoseconds writeTotal_;
};

// Opens a serial port for the link, exclusively, in raw mode.
//
// A name without '/' is a port-list entry (ttyUSB0, ttyACM0, ttyS0) and opens /dev/NAME; it
// may hold only letters, digits, '_', '.' and '-', and may not be "." or "..". A name with '/'
// must be an absolute device path. Anything that is not a serial device (a regular file, a
// directory, /dev/null) is refused before a byte is written, and so is a port that another
// program holds. On failure the result holds no link and a sentence for the operator.
// Its waits watch `wake`.
OpenResult OpenSerialPort(const std::string& name, unsigned timeDivisor = 1, LinkWake wake = {});

}  // namespace norvane
