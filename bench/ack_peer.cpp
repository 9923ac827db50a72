#include "bench/ack_peer.h"

#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace norvane::bench {

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEot = 0x04;
constexpr std::uint8_t kAck = 0x06;

}  // namespace

AckPeer::AckPeer(int masterFd, std::size_t frameLength) : fd_(masterFd), frameLength_(frameLength) {
  // Bounded reads on the master end: return with whatever arrived, or with nothing after 10 s
  // of silence (VMIN 0, VTIME 100), so a sender that hangs cannot hang the benchmark.
  termios t{};
  tcgetattr(fd_, &t);
  cfmakeraw(&t);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 100;
  tcsetattr(fd_, TCSANOW, &t);
  thread_ = std::thread([this] { Run(); });
}

AckPeer::~AckPeer() { Join(); }

void AckPeer::Join() {
  if (thread_.joinable()) thread_.join();
}

void AckPeer::Run() {
  std::vector<std::uint8_t> buf(frameLength_);
  std::size_t missing = 0;  // bytes of the current frame still to come; 0 between frames
  for (;;) {
    const std::size_t want = missing > 0 ? missing : frameLength_;
    const ssize_t n = read(fd_, buf.data(), want);
    if (n <= 0) return;  // slave end closed (EIO) or 10 s of silence
    for (ssize_t i = 0; i < n; ++i) {
      if (missing > 0) {
        if (--missing == 0) {
          ++frames_;
          if (write(fd_, &kAck, 1) != 1) return;
        }
      } else if (buf[static_cast<std::size_t>(i)] == kStx) {
        missing = frameLength_ - 1;
      } else if (buf[static_cast<std::size_t>(i)] == kEot) {
        ++eots_;
        if (write(fd_, &kAck, 1) != 1) return;
      } else {
        ++stray_;
      }
    }
  }
}

}  // namespace norvane::bench
