/*
 * Climbs from a tty to its USB parent in udev and accepts it only when both id attributes match
 * exactly.
 */
#include "link/posix/plc_usb_device.h"

#include "link/usb_device.h"

namespace norvane {

namespace {

bool AttributeIs(udev_device* dev, const char* name, std::string_view expected) {
  const char* value = udev_device_get_sysattr_value(dev, name);
  // A missing attribute is null, which string_view must not be given; it counts as no match.
  return value != nullptr && std::string_view(value) == expected;
}

}  // namespace

udev_device* PlcUsbDevice(udev_device* tty, std::string_view vendorId) {
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
  if (usb == nullptr) return nullptr;
  if (!AttributeIs(usb, "idVendor", vendorId) || !AttributeIs(usb, "idProduct", kUsbProductId)) {
    return nullptr;
  }
  return usb;
}

}  // namespace norvane
