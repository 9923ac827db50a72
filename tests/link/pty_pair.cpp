/*
 * Plays the device end of a serial line for the link tests. The constructor opens both ends and
 * keeps its slave descriptor as a probe, through which the waits watch the slave's input queue
 * without taking bytes from it. Bytes written to the master land in that queue, and what the link
 * writes is read back from the master.
 */
#include "pty_pair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace norvane::testing {

PtyPair::PtyPair() {
  char name[256] = {};
  if (::openpty(&master_, &probe_, name, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return;
  }
  slavePath_ = name;
}

PtyPair::~PtyPair() {
  if (probe_ >= 0) ::close(probe_);
  if (master_ >= 0) ::close(master_);
}

void PtyPair::WriteToSlave(const std::vector<std::uint8_t>& bytes) const {
  ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

namespace {

// Waits (bounded) until the number of bytes in the input queue of `fd` satisfies `holds`.
template <typename Predicate>
bool WaitForQueue(int fd, Predicate holds) {
  // The queue is sampled about once a millisecond, so an exact count that lasts for less than that
  // can go unseen.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) == 0 && holds(static_cast<std::size_t>(waiting))) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

bool PtyPair::WaitUntilSlaveHas(std::size_t count) const {
  return WaitForQueue(probe_, [count](std::size_t waiting) { return waiting >= count; });
}

bool PtyPair::WaitUntilSlaveHolds(std::size_t count) const {
  return WaitForQueue(probe_, [count](std::size_t waiting) { return waiting == count; });
}

std::vector<std::uint8_t> PtyPair::ReadFromSlave(std::size_t count) const {
  std::vector<std::uint8_t> got;
  std::uint8_t chunk[4096];
  while (got.size() < count) {
    pollfd pfd{master_, POLLIN, 0};
    if (::poll(&pfd, 1, 1000) <= 0) break;
    // Asking for no more than is missing leaves later bytes for the next call: with 5 wanted and 3
    // received, at most 2 are read.
    const ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - got.size()));
    if (n <= 0) break;
    got.insert(got.end(), chunk, chunk + n);
  }
  return got;
}

termios PtyPair::Settings() const {
  termios tio{};
  EXPECT_EQ(::tcgetattr(master_, &tio), 0);
  return tio;
}

void PtyPair::Apply(const termios& settings) const {
  EXPECT_EQ(::tcsetattr(master_, TCSANOW, &settings), 0);
}

void PtyPair::CloseMaster() {
  ::close(master_);
  // The -1 keeps the destructor from closing this number again, which another open may have been
  // given since.
  master_ = -1;
}

}  // namespace norvane::testing
