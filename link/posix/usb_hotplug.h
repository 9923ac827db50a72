// The arrivals and departures of the PLC's USB device, as the system's device manager (udev)
// announces them: each tty whose USB device has the build's vendor id and product id 0001, named
// by the USB port it is plugged into. Nothing is polled: the events are read off libudev's
// monitor socket when it becomes readable.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "link/usb_plug_event.h"

struct udev_device;

namespace norvane {

class UsbHotplugMonitor {
 public:
  // Starts listening for the devices of `vendorId`; Ok() says whether that worked, Error() why
  // not. Devices present already are reported by Present(), not by Next().
  explicit UsbHotplugMonitor(std::string vendorId);
  ~UsbHotplugMonitor();
  UsbHotplugMonitor(const UsbHotplugMonitor&) = delete;
  UsbHotplugMonitor& operator=(const UsbHotplugMonitor&) = delete;

  bool Ok() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }

  // The next event of a matching device; none once `limit` has passed, or as soon as
  // `wakeFd` (when not -1) becomes readable. Events of other devices are passed over.
  std::optional<UsbPlugEvent> Next(std::chrono::milliseconds limit, int wakeFd);
  // The matching devices plugged in already, as arrivals, in the order of their ports; called
  // once listening, so that none plugged meanwhile is missed (one may then come from Next()
  // too). Their departures come from Next().
  std::vector<UsbPlugEvent> Present();

 private:
  std::optional<UsbPlugEvent> Receive();
  std::optional<UsbPlugEvent> Arrived(udev_device* tty);  // the PLC's, now known as present

  struct Handles;
  std::unique_ptr<Handles> handles_;
  std::string vendorId_;
  int fd_ = -1;
  std::string error_;
  std::map<std::string, UsbPlugEvent> present_;  // by the tty's sys path: gone, it has no parent
  std::set<std::string> foundAtStart_;           // reported by Present(), not announced since
};

}  // namespace norvane
