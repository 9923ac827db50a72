/*
 * Builds fake USB serial devices in a umockdev testbed and fires their hotplug events.
 * AddUsbSerial composes the sysfs paths and a text record for each device in the chain, hands the
 * text to AddFromString and then asks MasterFd for the descriptor that serves the new node. The
 * UsbSerialNode it returns carries the paths that Plug and Unplug later announce, so a device must
 * be added before it is plugged. One testbed object, held in Impl, is shared by all the calls.
 */
#include "sim/umockdev_usb_testbed.h"

#include <umockdev.h>

#include <cctype>
#include <cstdio>
#include <string>

namespace norvane::testing {

namespace {

constexpr const char* kHostController = "/devices/pci0000:00/0000:00:14.0/usb1";

// The minor number in a kernel name: the digits it ends with.
int MinorOf(std::string_view ttyName) {
  // Scans back from the end, so "ttyACM12" gives 12; a name without trailing digits gives 0.
  std::size_t start = ttyName.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(ttyName[start - 1])) != 0) --start;
  int minor = 0;
  for (std::size_t i = start; i < ttyName.size(); ++i) minor = minor * 10 + (ttyName[i] - '0');
  return minor;
}

}  // namespace

struct UmockdevUsbTestbed::Impl {
  UMockdevTestbed* bed = nullptr;
  int nextPort = 1;
};

UmockdevUsbTestbed::UmockdevUsbTestbed() : impl_(std::make_unique<Impl>()) {
  impl_->bed = umockdev_testbed_new();
}

// Defined here, not in the header, because the unique_ptr can delete Impl only where the type is
// complete.
UmockdevUsbTestbed::~UmockdevUsbTestbed() { g_object_unref(impl_->bed); }

bool UmockdevUsbTestbed::MockActive() const {
  // umockdev decides this by looking at /sys, so it answers truly only once a testbed exists.
  return umockdev_in_mock_environment() != 0;
}

UsbSerialNode UmockdevUsbTestbed::AddUsbSerial(std::string_view vendorId, std::string_view ttyName,
                                               std::string_view productId) {
  // The port is never reused, which keeps the sysfs paths distinct even after an Unplug.
  const int port = impl_->nextPort++;
  const std::string name(ttyName);
  const std::string usb = std::string(kHostController) + "/1-" + std::to_string(port);
  const std::string iface = usb + "/1-" + std::to_string(port) + ":1.0";
  const bool acm = name.starts_with("ttyACM");
  // On port 1, ttyACM0 ends in 1-1/1-1:1.0/tty/ttyACM0, while ttyUSB0 gets one more level:
  // 1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0.
  const std::string ttyParent = acm ? iface : iface + "/" + name;
  const std::string tty = ttyParent + "/tty/" + name;
  // Linux's major numbers for ttyACM and ttyUSB nodes; a name with any other prefix is treated as
  // ttyUSB.
  const int major = acm ? 166 : 188;

  std::string records;
  // Parents come before their children, and the blank line ends each record. The device number is
  // port + 1, as the root hub is number 1 on its bus.
  records += "P: " + usb +
             "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: idVendor=" + std::string(vendorId) +
             "\nA: idProduct=" + std::string(productId) +
             "\nA: busnum=1\nA: devnum=" + std::to_string(port + 1) +
             "\nE: ID_PATH=pci-0000:00:14.0-usb-0:" + std::to_string(port) + "\n\n";
  records += "P: " + iface + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n\n";
  if (!acm) records += "P: " + ttyParent + "\nE: SUBSYSTEM=usb-serial\n\n";
  records += "P: " + tty + "\nN: " + name + "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + name +
             "\nA: dev=" + std::to_string(major) + ":" + std::to_string(MinorOf(name)) + "\n";
  AddFromString(records);

  UsbSerialNode node;
  // The records name devices without "/sys"; the uevent calls take the full path.
  node.usbSysPath = "/sys" + usb;
  node.ttySysPath = "/sys" + tty;
  node.devNode = "/dev/" + name;
  node.masterFd = MasterFd(node.devNode);
  return node;
}

void UmockdevUsbTestbed::Plug(const UsbSerialNode& node) {
  umockdev_testbed_uevent(impl_->bed, node.usbSysPath.c_str(), "add");
  umockdev_testbed_uevent(impl_->bed, node.ttySysPath.c_str(), "add");
}

void UmockdevUsbTestbed::Unplug(const UsbSerialNode& node) {
  umockdev_testbed_uevent(impl_->bed, node.ttySysPath.c_str(), "remove");
  umockdev_testbed_uevent(impl_->bed, node.usbSysPath.c_str(), "remove");
}

bool UmockdevUsbTestbed::AddFromString(const std::string& records) {
  GError* error = nullptr;
  const bool ok = umockdev_testbed_add_from_string(impl_->bed, records.c_str(), &error) != 0;
  // GLib leaves a set error to the caller to free.
  if (error != nullptr) {
    std::fprintf(stderr, "umockdev refused the device records: %s\n", error->message);
    g_error_free(error);
  }
  return ok;
}

int UmockdevUsbTestbed::MasterFd(const std::string& devNode) const {
  return umockdev_testbed_get_dev_fd(impl_->bed, devNode.c_str());
}

bool UmockdevUsbTestbed::AttachIoctl(const std::string& devNode, UMockdevIoctlBase* handler) {
  GError* error = nullptr;
  const bool ok = umockdev_testbed_attach_ioctl(impl_->bed, devNode.c_str(), handler, &error) != 0;
  if (error != nullptr) {
    std::fprintf(stderr, "umockdev cannot attach the ioctl handler: %s\n", error->message);
    g_error_free(error);
  }
  return ok;
}

void UmockdevUsbTestbed::DetachIoctl(const std::string& devNode) {
  GError* error = nullptr;
  umockdev_testbed_detach_ioctl(impl_->bed, devNode.c_str(), &error);
  // Unlike a failed attach, a failed detach is not reported: its error is only freed.
  if (error != nullptr) g_error_free(error);
}

}  // namespace norvane::testing
