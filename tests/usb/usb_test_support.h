// Shared by the USB tests: a testbed that must be active, and a check that bytes written on a
// link arrive at a given node's master.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "link/link.h"
#include "sim/umockdev_usb_testbed.h"

namespace norvane {

class UmockdevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bed.MockActive())
        << "umockdev is not active: run this test under umockdev-wrapper (ctest does)";
  }
  testing::UmockdevUsbTestbed bed;
};

// True when a frame written on link arrives on masterFd.
inline bool ReachesMaster(Link& link, int masterFd) {
  const std::vector<std::uint8_t> frame{'I', 'D', '\r'};
  if (link.Write(frame) != frame.size()) return false;
  std::vector<std::uint8_t> got;
  std::uint8_t buf[16];
  pollfd pfd{masterFd, POLLIN, 0};
  while (got.size() < frame.size() && ::poll(&pfd, 1, 2000) > 0) {
    const ssize_t n = ::read(masterFd, buf, sizeof buf);
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  return got == frame;
}

}  // namespace norvane
