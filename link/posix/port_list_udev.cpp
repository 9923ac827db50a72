// The port list from libudev: the present serial ports of subsystem "tty" that stand for
// hardware (USB serial adapters, ACM devices, on-board UARTs). Virtual consoles, pseudo-terminals
// and everything else under /devices/virtual are left out, and so are the serial-core
// placeholders that the 8250 driver creates for ports without hardware (their "type" is 0).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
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

constexpr std::string_view kByPath = "/dev/serial/by-path/";

// The device's link under /dev/serial/by-path/: from the links udev recorded for it, or else
// the link in that folder that leads to its node (udev's database may not hold the links, in a
// container for one). Empty when it has none (an on-board UART, a system without the
// persistent-serial rules).
std::string ByPathLink(udev_device* dev) {
  udev_list_entry* link = nullptr;
  udev_list_entry_foreach(link, udev_device_get_devlinks_list_entry(dev)) {
    const char* name = udev_list_entry_get_name(link);
    if (name != nullptr && std::string_view(name).starts_with(kByPath)) return name;
  }
  const char* node = udev_device_get_devnode(dev);
  struct stat device {};
  if (node == nullptr || ::stat(node, &device) != 0 || !S_ISCHR(device.st_mode)) return {};
  const std::string_view nodePath(node);
  const std::string_view nodeName = nodePath.substr(nodePath.rfind('/') + 1);
  const std::string folder(kByPath);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = folder + entry->d_name;
    // udev's links lead to the node by a relative path ("../../ttyACM0"): the same last name.
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    const std::string_view to(target, static_cast<std::size_t>(length));
    const std::size_t slash = to.rfind('/');
    if (to.substr(slash == std::string_view::npos ? 0 : slash + 1) == nodeName) {
      found.push_back(path);
      continue;
    }
    struct stat linked {};
    if (::stat(path.c_str(), &linked) == 0 && S_ISCHR(linked.st_mode) && device.st_rdev != 0 &&
        linked.st_rdev == device.st_rdev) {
      found.push_back(path);
    }
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());  // the same choice every time
  return found.empty() ? std::string() : found.front();
}

// Calls visit(name, device) for every present hardware serial port whose kernel name fits a
// port-list entry and opens again as /dev/NAME.
template <class Visit>
void ForEachPresentPort(Visit visit) {
  UdevPtr u(udev_new());
  if (!u) return;
  UdevEnumeratePtr e(udev_enumerate_new(u.get()));
  if (!e) return;
  udev_enumerate_add_match_subsystem(e.get(), "tty");
  if (udev_enumerate_scan_devices(e.get()) < 0) return;

  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get())) {
    UdevDevicePtr dev(udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)));
    if (!dev || !IsHardwarePort(dev.get())) continue;
    const char* sysname = udev_device_get_sysname(dev.get());
    if (sysname == nullptr) continue;
    std::string name = sysname;
    if (name.size() > kMaxEntryLength || !IsPortListName(name)) continue;
    visit(std::move(name), dev.get());
  }
}

}  // namespace

std::vector<StablePortName> ListStablePortNames() {
  std::vector<StablePortName> names;
  ForEachPresentPort([&names](std::string name, udev_device* dev) {
    std::string byPath = ByPathLink(dev);
    if (!byPath.empty()) names.push_back({std::move(name), std::move(byPath)});
  });
  std::sort(names.begin(), names.end(),
            [](const StablePortName& a, const StablePortName& b) { return a.name < b.name; });
  return names;
}

std::vector<std::string> ListSerialPorts() {
  std::vector<std::string> ports;
  ForEachPresentPort([&ports](std::string name, udev_device*) {
    ports.push_back(std::move(name));
  });
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

}  // namespace norvane
