/*
 * Watches udev's monitor socket for ttys that belong to the PLC and turns them into plug and
 * unplug events. The constructor opens the socket; Present() then lists what is there already and
 * Next() waits for changes. Both register a device through Arrived(), which stores its event in
 * present_ under the tty's sys path, and a later removal is answered from that entry.
 * foundAtStart_ keeps a device listed by Present() from being reported again when udev announces
 * it.
 */
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "link/posix/plc_usb_device.h"
#include "link/posix/udev_handles.h"
#include "link/posix/usb_hotplug.h"
#include "link/usb_device.h"

namespace norvane {

// The destructor body runs before the members are destroyed, so the monitor is released while the
// udev context still exists.
struct UsbHotplugMonitor::Handles {
  UdevPtr udev;
  udev_monitor* monitor = nullptr;
  ~Handles() {
    if (monitor != nullptr) udev_monitor_unref(monitor);
  }
};

namespace {

// The name of the USB port `usb` is plugged into.
std::string PortOf(udev_device* usb) {
  // Without ID_PATH the kernel's name of the device serves, for example 1-2.
  if (const char* path = udev_device_get_property_value(usb, "ID_PATH")) return path;
  return udev_device_get_sysname(usb);
}

}  // namespace

UsbHotplugMonitor::UsbHotplugMonitor(std::string vendorId)
    : handles_(std::make_unique<Handles>()), vendorId_(std::move(vendorId)) {
  handles_->udev.reset(udev_new());
  if (!handles_->udev) {
    error_ = "The device manager (udev) cannot be reached.";
    return;
  }
  // The "udev" source: the events once udev has set the device up, its node included.
  handles_->monitor = udev_monitor_new_from_netlink(handles_->udev.get(), "udev");
  if (handles_->monitor == nullptr ||
      udev_monitor_filter_add_match_subsystem_devtype(handles_->monitor, "tty", nullptr) < 0 ||
      udev_monitor_enable_receiving(handles_->monitor) < 0) {
    error_ = std::string("The device events cannot be watched (") + std::strerror(errno) + ").";
    return;
  }
  // Set last: after a failure above fd_ stays -1, which makes Ok() false and lets Next() and
  // Present() return empty at once.
  fd_ = udev_monitor_get_fd(handles_->monitor);
}

UsbHotplugMonitor::~UsbHotplugMonitor() = default;

std::optional<UsbPlugEvent> UsbHotplugMonitor::Next(std::chrono::milliseconds limit, int wakeFd) {
  if (fd_ < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Worked out anew on each pass, so events of other devices cannot stretch the wait beyond
    // limit. The cast drops fractions, so less than 1 ms left counts as passed.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    // The wake is looked at before the device socket, so a stop wins when both are ready; the
    // unread event stays queued for the next call.
    if (wakeFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) return std::nullopt;
    if ((fds[0].revents & POLLIN) == 0) return std::nullopt;
    if (auto event = Receive()) return event;
  }
}

std::optional<UsbPlugEvent> UsbHotplugMonitor::Receive() {
  UdevDevicePtr tty(udev_monitor_receive_device(handles_->monitor));
  if (!tty) return std::nullopt;
  const char* action = udev_device_get_action(tty.get());
  const char* sysPath = udev_device_get_syspath(tty.get());
  if (action == nullptr || sysPath == nullptr) return std::nullopt;
  const std::string_view what(action);
  // A device found at the start may be announced as it is set up all the same: that is the
  // arrival already reported.
  const bool foundAtStart = foundAtStart_.erase(sysPath) > 0;
  if (what == "remove") {
    // Only devices registered by Arrived() are found here, which filters out the removal of any
    // other tty.
    const auto known = present_.find(sysPath);
    if (known == present_.end()) return std::nullopt;
    UsbPlugEvent event = std::move(known->second);
    present_.erase(known);
    event.kind = UsbPlugEvent::Kind::Unplugged;
    return event;
  }
  // The mark was erased above whatever the action, so it holds back one announcement at most: a
  // device found at the start, then removed and plugged in again, is reported as a new arrival.
  if (what != "add" || foundAtStart) return std::nullopt;
  return Arrived(tty.get());
}

std::optional<UsbPlugEvent> UsbHotplugMonitor::Arrived(udev_device* tty) {
  const char* node = udev_device_get_devnode(tty);
  udev_device* usb = PlcUsbDevice(tty, vendorId_);
  if (node == nullptr || usb == nullptr) return std::nullopt;
  UsbPlugEvent event{UsbPlugEvent::Kind::Plugged, PortOf(usb), node};
  present_[udev_device_get_syspath(tty)] = event;
  return event;
}

std::vector<UsbPlugEvent> UsbHotplugMonitor::Present() {
  std::vector<UsbPlugEvent> found;
  if (fd_ < 0) return found;
  UdevEnumeratePtr e(udev_enumerate_new(handles_->udev.get()));
  if (!e) return found;
  udev_enumerate_add_match_subsystem(e.get(), "tty");
  // Only the devices udev has set up: one it is still setting up (its port's by-path name, its
  // node's access not known yet) comes through the monitor, which is listening already.
  udev_enumerate_add_match_is_initialized(e.get());
  if (udev_enumerate_scan_devices(e.get()) < 0) return found;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get())) {
    UdevDevicePtr tty(udev_device_new_from_syspath(handles_->udev.get(),
                                                   udev_list_entry_get_name(entry)));
    // The device may have gone between the scan and this lookup.
    if (!tty) continue;
    if (auto event = Arrived(tty.get())) {
      foundAtStart_.insert(udev_device_get_syspath(tty.get()));
      found.push_back(std::move(*event));
    }
  }
  // Ports are compared as text, so a port ending in 1.10 comes before one ending in 1.2.
  std::sort(found.begin(), found.end(),
            [](const UsbPlugEvent& a, const UsbPlugEvent& b) { return a.port < b.port; });
  return found;
}

}  // namespace norvane
