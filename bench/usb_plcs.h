// The station benchmarks' simulated PLCs: paced BT600s behind the USB devices of a umockdev
// testbed, the check that each received the image whole, and the program run again under
// umockdev-wrapper when the testbed's library is not preloaded.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/goal_verdict.h"
#include "build_config.h"
#include "sim/pty_server.h"
#include "sim/umockdev_usb_testbed.h"

namespace norvane::bench {

struct UsbPlcs {
  std::vector<testing::UsbSerialNode> nodes;  // ttyACM0, ttyACM1, ...: not plugged in yet
  std::vector<std::unique_ptr<sim::PtyServer>> plcs;
};

// `count` paced BT600s expecting `image`, each behind a USB device of `bed`; nothing (said on
// stderr) when the testbed is not active or a PLC does not start.
inline std::optional<UsbPlcs> StartUsbPlcs(testing::UmockdevUsbTestbed& bed,
                                           std::span<const std::uint8_t> image, int count) {
  if (!bed.MockActive()) {
    std::fprintf(stderr, "umockdev is not active\n");
    return std::nullopt;
  }
  UsbPlcs usb;
  for (int i = 0; i < count; ++i) {
    usb.nodes.push_back(bed.AddUsbSerial(build::kUsbVendorId, "ttyACM" + std::to_string(i)));
    sim::SimConfig config;
    config.model = "BT600";
    config.pace = true;
    config.expectedImage = image;
    std::string error;
    usb.plcs.push_back(sim::PtyServer::Adopt(usb.nodes.back().masterFd, config, {}, error));
    if (!usb.plcs.back()) {
      std::fprintf(stderr, "simulated PLC: %s\n", error.c_str());
      return std::nullopt;
    }
  }
  return usb;
}

// Whether each PLC completed one update that brought it the first `sent` bytes of `image`;
// each PLC is stopped.
inline bool EachReceived(UsbPlcs& usb, std::span<const std::uint8_t> image, std::size_t sent) {
  bool intact = true;
  for (auto& plc : usb.plcs) {
    plc->WaitForUpdates(1, std::chrono::seconds(10));
    const sim::SimReport report = plc->Report();
    intact = intact && report.updateComplete && report.image.size() == sent &&
             std::equal(report.image.begin(), report.image.end(), image.begin());
    plc->Stop();
  }
  return intact;
}

// Runs the program again under umockdev-wrapper unless the testbed's library is preloaded.
inline void EnsureUnderUmockdev(char** argv) {
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr) {
    ::unsetenv("NORVANE_UMOCKDEV_AGAIN");
    return;
  }
  if (std::getenv("NORVANE_UMOCKDEV_AGAIN") != nullptr) {
    std::fprintf(stderr, "umockdev-wrapper did not preload its library\n");
    std::exit(kRunBroke);
  }
  ::setenv("NORVANE_UMOCKDEV_AGAIN", "1", 1);
  std::vector<char*> args{const_cast<char*>("umockdev-wrapper")};
  for (char** a = argv; *a != nullptr; ++a) args.push_back(*a);
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  std::fprintf(stderr, "cannot run umockdev-wrapper: %s\n", std::strerror(errno));
  std::exit(kRunBroke);
}

}  // namespace norvane::bench
