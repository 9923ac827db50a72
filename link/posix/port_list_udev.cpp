// The port list from libudev: the present serial ports of subsystem "tty" that stand for
// hardware (USB serial adapters, ACM devices, on-board UARTs). Virtual consoles, pseudo-terminals
// and everything else under /devices/virtual are left out, and so are the serial-core
// placeholders that the 8250 driver creates for ports without hardware (their "type" is 0).
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "link/port_list.h"
#include "link/posix/port_name.h"
#include "link/posix/udev_handles.h"

namespace norvane {

namespace {

constexpr std::size_t kMaxEntryLength = 9;  // the width of the selected-port text

bool IsHardwarePort(udev_device* dev) {
  const char* devpath = udev_device_get_devpath(dev);
  if (devpath == nullptr || std::string_view(devpath).starts_with("/devices/virtual/")) {
    return false;
  }
  if (udev_device_get_devnode(dev) == nullptr) return false;
  // Serial-core ports report their UART type; 0 means no UART answered at that address.
  const char* type = udev_device_get_sysattr_value(dev, "type");
  return type == nullptr || std::strcmp(type, "0") != 0;
}

}  // namespace

std::vector<std::string> ListSerialPorts() {
  std::vector<std::string> ports;
  UdevPtr u(udev_new());
  if (!u) return ports;
  UdevEnumeratePtr e(udev_enumerate_new(u.get()));
  if (!e) return ports;
  udev_enumerate_add_match_subsystem(e.get(), "tty");
  if (udev_enumerate_scan_devices(e.get()) < 0) return ports;

  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get())) {
    UdevDevicePtr dev(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)));
    if (!dev || !IsHardwarePort(dev.get())) continue;
    const char* sysname = udev_device_get_sysname(dev.get());
    if (sysname == nullptr) continue;
    std::string name = sysname;
    // Only names that fit the entry and open again as /dev/NAME.
    if (name.size() > kMaxEntryLength || !IsPortListName(name)) continue;
    ports.push_back(std::move(name));
  }
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

}  // namespace norvane
