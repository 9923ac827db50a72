/*
 * Wraps a link provider so that each link it opens also writes its traffic as lines of text to a
 * trace sink. Every call goes to the inner link first and is noted afterwards with the outcome,
 * and the caller gets the inner link's result unchanged. The profile last set is remembered, so
 * that a transfer that comes up short can be noted with its time limit.
 */
#include "link/trace/trace_link.h"

#include <cstdio>
#include <string>

#include "link/timeout_profiles.h"

namespace norvane::trace {

namespace {

constexpr std::uint8_t kBlockStart = 0x02;
constexpr std::size_t kBlockOverhead = 5;  // start byte, number, its complement, 2 CRC bytes

const char* ProfileName(TimeoutProfile profile) {
  switch (profile) {
    case TimeoutProfile::WakeUp: return "wake-up";
    case TimeoutProfile::Standard: return "standard";
    case TimeoutProfile::LateReply: return "late-reply";
  }
  return "unknown";
}

// A firmware block frame: start byte, number, its complement, 128 or 256 data bytes, CRC.
bool IsBlockFrame(std::span<const std::uint8_t> bytes) {
  // The size is tested first, so the three indexed bytes exist: a frame is 133 or 261 bytes long.
  // The cast matters because ~ works on int: for number 0x01 it gives -2, which equals 0xFE only
  // after narrowing to a byte. The CRC is not checked.
  return (bytes.size() == 128 + kBlockOverhead || bytes.size() == 256 + kBlockOverhead) &&
         bytes[0] == kBlockStart && static_cast<std::uint8_t>(~bytes[1]) == bytes[2];
}

std::string Count(std::size_t done, std::size_t asked) {
  return std::to_string(done) + "/" + std::to_string(asked);
}

}  // namespace

TraceLink::TraceLink(std::unique_ptr<Link> inner, TraceSink& sink)
    : inner_(std::move(inner)), sink_(sink) {}

TraceLink::~TraceLink() {
  // The inner link is closed before the note, so the line marks a close that is complete.
  inner_.reset();
  sink_.Note("close");
}

void TraceLink::ConfigureLine(LineProfile profile) {
  inner_->ConfigureLine(profile);
  sink_.Note(profile == LineProfile::Application ? "line application: 9600 baud 7E1"
                                                 : "line transfer: 115200 baud 8N1");
}

void TraceLink::SetTimeouts(TimeoutProfile profile) {
  inner_->SetTimeouts(profile);
  timeouts_ = profile;
  // The times noted are the profile's own; a divisor used by the inner link does not show in them.
  const TimeoutValues v = TimeoutsOf(profile);
  sink_.Note(std::string("time-outs ") + ProfileName(profile) + ": read " +
             std::to_string(v.readTotal.count()) + " ms, write " +
             std::to_string(v.writeTotal.count()) + " ms");
}

std::size_t TraceLink::Write(std::span<const std::uint8_t> bytes) {
  const std::size_t written = inner_->Write(bytes);
  // Only a block written in full takes this path; a short one goes on below to get its time-out
  // text. Either way blocks_ grows once per frame, so a block sent again counts again and the
  // frame number can run ahead of the block number, which is a single byte.
  if (IsBlockFrame(bytes) && written == bytes.size()) {
    // The common case of a transfer, kept cheap: one formatted line, no hex.
    ++blocks_;
    // The longest line has 87 characters, with a 261-byte frame and a 20-digit frame count, so
    // nothing is cut off and n is a valid length for the view.
    char line[128];
    const int n =
        std::snprintf(line, sizeof line,
                      "W %zu/%zu block %u (frame %llu on this link, %zu data bytes, CRC %02X%02X)",
                      written, bytes.size(), static_cast<unsigned>(bytes[1]),
                      static_cast<unsigned long long>(blocks_), bytes.size() - kBlockOverhead,
                      bytes[bytes.size() - 2], bytes[bytes.size() - 1]);
    sink_.Note(std::string_view(line, static_cast<std::size_t>(n)));
    return written;
  }
  std::string line = "W " + Count(written, bytes.size()) + " ";
  // A short block, like a full one, is noted without its data.
  if (IsBlockFrame(bytes)) {
    ++blocks_;
    line += "block " + std::to_string(bytes[1]) + " (frame " + std::to_string(blocks_) +
            " on this link, " + std::to_string(bytes.size() - kBlockOverhead) + " data bytes)";
  } else {
    line += TraceSink::Dump(bytes, bytes.size());
  }
  if (written < bytes.size()) {
    line += "  TIME-OUT (write, " + std::to_string(TimeoutsOf(timeouts_).writeTotal.count()) +
            " ms)";
  }
  sink_.Note(line);
  return written;
}

std::size_t TraceLink::Read(std::span<std::uint8_t> buffer) {
  const std::size_t read = inner_->Read(buffer);
  if (buffer.size() == 1 && read == 1) {
    // An acknowledgement byte: the other common case of a transfer.
    const std::uint8_t b = buffer[0];
    char line[32];
    // Bytes outside printable ASCII show as a dot: 0x06 gives "R 1/1 06  |.|" and 0x43 gives "R
    // 1/1 43  |C|".
    const int n = std::snprintf(line, sizeof line, "R 1/1 %02X  |%c|", b,
                                (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.');
    sink_.Note(std::string_view(line, static_cast<std::size_t>(n)));
    return read;
  }
  std::string line = "R " + Count(read, buffer.size());
  // Only the bytes that arrived are dumped, as the rest of the buffer was not filled by this read.
  // With none, a one-byte read under the wake-up profile gives "R 0/1  TIME-OUT (read, wake-up 200
  // ms)".
  if (read > 0) line += " " + TraceSink::Dump(buffer.first(read), read);
  if (read < buffer.size()) {
    line += "  TIME-OUT (read, " + std::string(ProfileName(timeouts_)) + " " +
            std::to_string(TimeoutsOf(timeouts_).readTotal.count()) + " ms)";
  }
  sink_.Note(line);
  return read;
}

std::size_t TraceLink::DiscardInput() {
  const std::size_t dropped = inner_->DiscardInput();
  // An empty discard leaves no line.
  if (dropped > 0) sink_.Note("discard " + std::to_string(dropped) + " bytes waiting");
  return dropped;
}

TraceLinkProvider::TraceLinkProvider(std::unique_ptr<LinkProvider> inner, TraceSink& sink)
    : inner_(std::move(inner)), sink_(sink) {}

// Notes the outcome of an open and wraps the link if there is one; a failed result passes through
// with its reason intact. The open line is written before the caller gets the link, so it precedes
// all of that link's own lines.
OpenResult TraceLinkProvider::Traced(OpenResult result, const std::string& what) {
  if (!result.link) {
    sink_.Note("open " + what + " failed: " + result.reason);
    return result;
  }
  sink_.Note("open " + what);
  result.link = std::make_unique<TraceLink>(std::move(result.link), sink_);
  return result;
}

OpenResult TraceLinkProvider::OpenComPort(const std::string& name) {
  return Traced(inner_->OpenComPort(name), "COM port " + name);
}

OpenResult TraceLinkProvider::OpenUsbDevice() {
  return Traced(inner_->OpenUsbDevice(), "USB device");
}

}  // namespace norvane::trace
