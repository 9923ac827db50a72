// USB search with libudev: every tty whose USB device (devtype usb_device) reports the vendor
// id and product id 0001, tried in sys path order, the first that opens becoming the link.
#include <algorithm>
#include <string>
#include <vector>

#include "link/posix/plc_usb_device.h"
#include "link/posix/serial_link.h"
#include "link/posix/udev_handles.h"
#include "link/posix/usb_search.h"

namespace norvane {

namespace {

struct Candidate {
  std::string sysPath;  // of the tty: the USB device's path with the interface and tty below it
  std::string devNode;
};

std::vector<Candidate> MatchingTtys(std::string_view vendorId) {
  std::vector<Candidate> found;
  UdevPtr u(udev_new());
  if (!u) return found;
  UdevEnumeratePtr e(udev_enumerate_new(u.get()));
  if (!e) return found;
  udev_enumerate_add_match_subsystem(e.get(), "tty");
  if (udev_enumerate_scan_devices(e.get()) < 0) return found;

  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get())) {
    UdevDevicePtr tty(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)));
    if (!tty) continue;
    const char* node = udev_device_get_devnode(tty.get());
    if (node == nullptr) continue;
    if (PlcUsbDevice(tty.get(), vendorId) == nullptr) continue;
    found.push_back({udev_device_get_syspath(tty.get()), node});
  }
  std::sort(found.begin(), found.end(),
            [](const Candidate& a, const Candidate& b) { return a.sysPath < b.sysPath; });
  return found;
}

}  // namespace

OpenResult OpenMyDevPipe(const std::string& /*pipeName: Linux opens the tty node itself*/,
                         std::string_view vendorId, unsigned timeDivisor, LinkWake wake) {
  const std::string ids = "vendor id " + std::string(vendorId) + " and product id " +
                          std::string(kUsbProductId);
  const std::vector<Candidate> candidates = MatchingTtys(vendorId);
  if (candidates.empty()) {
    return {nullptr, "No USB device with " + ids +
                         " is present; connect the PLC by its USB cable and try again."};
  }
  std::string lastReason;
  for (const Candidate& c : candidates) {
    OpenResult r = OpenSerialPort(c.devNode, timeDivisor, wake);
    if (r.link) return r;
    lastReason = std::move(r.reason);
  }
  return {nullptr,
          "The USB device with " + ids + " is present but cannot be opened. " + lastReason};
}

}  // namespace norvane
