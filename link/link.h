// The link to the PLC: one open serial port or USB device, used only through these operations.
//
// The protocol operations take a Link; they never see a file descriptor or a HANDLE. Closing
// the link is destroying it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace norvane {

// The two line profiles. Applying one changes only baud rate, data bits, parity, stop bits and
// the DTR and RTS line control (both lowered); every other setting keeps what the port had.
enum class LineProfile {
  Application,  // 9600 baud, 7 data bits, even parity, 1 stop bit
  Transfer,     // 115200 baud, 8 data bits, no parity, 1 stop bit
};

// The time-out profiles; their values are in link/timeout_profiles.h. The loader exchanges add
// one of their own to the two that the operations put on the link: a further wait for a reply
// that missed its time-out, before the frame is sent again.
enum class TimeoutProfile {
  WakeUp,     // 200 ms for a read, 200 ms for a write
  Standard,   // 3000 ms for a read, 3000 ms for a write
  LateReply,  // 7000 ms for a read, 3000 ms for a write
};

// What a link's waits watch besides the line, given when the link is opened: once it is raised,
// a read or write that waits ends at once with what it has moved so far. POSIX: a descriptor that
// becomes readable and stays so; Windows: a manual-reset event's HANDLE that is set and stays
// so. -1: nothing is watched. The link neither reads nor resets it.
struct LinkWake {
  std::intptr_t native = -1;
  bool Watched() const { return native != -1; }
};

class Link {
 public:
  virtual ~Link() = default;

  // Results are not reported: the exchanges that follow succeed or fail on their own terms.
  virtual void ConfigureLine(LineProfile profile) = 0;
  virtual void SetTimeouts(TimeoutProfile profile) = 0;

  // Returns when every byte is handed to the device or the write time-out has passed, with the
  // count written so far (0 on failure).
  virtual std::size_t Write(std::span<const std::uint8_t> bytes) = 0;

  // Bytes already waiting: returns them at once, at most buffer.size(). Otherwise returns when
  // buffer.size() bytes have arrived or the read time-out has passed since the call began, with
  // what arrived (possibly nothing).
  virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;

  // Drops every byte already waiting to be read and returns how many there were, at once. A
  // reply answers the frame written last, so bytes that arrived before a frame went out are not
  // its reply.
  virtual std::size_t DiscardInput() = 0;

  // Whether the line went away since the link was opened: the far end hung up, the device left,
  // or the link's wake was raised (a stop). Not an exchange with the PLC, only what the link has
  // seen: a read or write that ended because the line was gone has told it so, and a read that
  // ends with its count incomplete before its time-out is over has met one of these. Once true,
  // it stays true; a read that merely timed out leaves it false.
  virtual bool Gone() const = 0;
};

// What a failed open leaves for the operator: the system's reason, in a sentence.
struct OpenResult {
  std::unique_ptr<Link> link;  // empty when the open failed
  std::string reason;          // why it failed; empty on success
};

// How the worker opens its link. The platform provides the real one; tests provide scaled or
// scripted ones.
class LinkProvider {
 public:
  virtual ~LinkProvider() = default;
  // The serial port named by a port-list entry or a device path, opened exclusively.
  virtual OpenResult OpenComPort(const std::string& name) = 0;
  // The PLC's USB device, found by the configured vendor id and product id 0001.
  virtual OpenResult OpenUsbDevice() = 0;
};

}  // namespace norvane
