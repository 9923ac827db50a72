// Read and write follow the two time-out profiles with poll(): a read returns what is already
// waiting at once, and otherwise waits, for the remaining time only, until its count is complete
// or its total time-out has passed. The descriptor stays non-blocking, so no call can hang.
#include "link/posix/serial_link.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "link/posix/line_settings.h"
#include "link/timeout_profiles.h"

namespace norvane {

namespace {

using Clock = std::chrono::steady_clock;

enum class Wait { Ready, TimedOut, Failed, Woken };

// Waits until fd is ready for events, the wake descriptor (when there is one) is readable, or
// the deadline has passed. A hang-up or error on the descriptor ends the wait at once, so a dead
// line never makes a caller spin.
Wait WaitFor(int fd, short events, int wake, Clock::time_point deadline) {
  for (;;) {
    const auto remaining = deadline - Clock::now();
    if (remaining <= Clock::duration::zero()) return Wait::TimedOut;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(remaining).count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    pollfd pfds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    const int r = ppoll(pfds, wake >= 0 ? 2 : 1, &ts, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Wait::Failed;
    }
    if (r == 0) continue;  // the loop head decides whether the deadline has passed
    if (wake >= 0 && pfds[1].revents != 0) return Wait::Woken;
    if ((pfds[0].revents & events) != 0) return Wait::Ready;
    return Wait::Failed;  // POLLHUP, POLLERR or POLLNVAL without the asked-for readiness
  }
}

enum class Chunk { Data, Nothing, Failed };

// One read into the free part of buffer; got grows by what arrived.
Chunk ReadChunk(int fd, std::span<std::uint8_t> buffer, std::size_t& got) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      return Chunk::Data;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Chunk::Nothing;
    return Chunk::Failed;  // 0 bytes: hung up (raw mode reads at least 1); EIO and the like
  }
}

std::chrono::nanoseconds Divided(std::chrono::milliseconds total, unsigned divisor) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(total) / divisor;
}

}  // namespace

PosixSerialLink::PosixSerialLink(int fd, unsigned timeDivisor, LinkWake wake)
    : fd_(fd),
      wake_(wake.Watched() ? static_cast<int>(wake.native) : -1),
      timeDivisor_(timeDivisor == 0 ? 1 : timeDivisor) {
  SetTimeouts(TimeoutProfile::Standard);
}

PosixSerialLink::~PosixSerialLink() {
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

void PosixSerialLink::ConfigureLine(LineProfile profile) {
  termios current{};
  if (::tcgetattr(fd_, &current) != 0) return;
  const termios wanted = WithLineProfile(current, profile);
  ::tcsetattr(fd_, TCSANOW, &wanted);
  // DTR and RTS lowered. A pseudo-terminal has no modem lines and refuses; that is fine.
  const int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd_, TIOCMBIC, &lines);
}

void PosixSerialLink::SetTimeouts(TimeoutProfile profile) {
  const TimeoutValues values = TimeoutsOf(profile);
  readTotal_ = Divided(values.readTotal, timeDivisor_);
  writeTotal_ = Divided(values.writeTotal, timeDivisor_);
}

std::size_t PosixSerialLink::Write(std::span<const std::uint8_t> bytes) {
  const auto deadline = Clock::now() + writeTotal_;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const Wait w = WaitFor(fd_, POLLOUT, wake_, deadline);
      if (w == Wait::Ready) continue;
      if (w != Wait::TimedOut) gone_ = true;
      break;
    }
    gone_ = true;  // the device refused (EIO on a line that hung up): report what was handed over
    break;
  }
  return done;
}

std::size_t PosixSerialLink::Read(std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return 0;
  const auto deadline = Clock::now() + readTotal_;
  std::size_t got = 0;
  // Bytes already waiting are returned at once, even fewer than asked for.
  switch (ReadChunk(fd_, buffer, got)) {
    case Chunk::Data: return got;
    case Chunk::Failed: gone_ = true; return 0;
    case Chunk::Nothing: break;
  }
  while (got < buffer.size()) {
    const Wait w = WaitFor(fd_, POLLIN, wake_, deadline);
    if (w == Wait::TimedOut) break;
    if (w != Wait::Ready || ReadChunk(fd_, buffer, got) == Chunk::Failed) {
      gone_ = true;  // hung up, failed, or the wake was raised: nothing more comes
      break;
    }
  }
  return got;
}

std::size_t PosixSerialLink::DiscardInput() {
  // Read what is waiting rather than flush it, so that the count is exact: a byte that arrives
  // during the call is either counted or left for the next read, never lost unseen.
  std::array<std::uint8_t, 256> scratch{};
  std::size_t dropped = 0;
  for (;;) {
    std::size_t got = 0;
    const Chunk chunk = ReadChunk(fd_, scratch, got);
    if (chunk == Chunk::Failed) gone_ = true;
    if (chunk != Chunk::Data) return dropped;
    dropped += got;
  }
}

}  // namespace norvane
