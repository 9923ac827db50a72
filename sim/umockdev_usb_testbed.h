// A umockdev testbed with USB serial devices: the simulated PLC presented as this build's USB
// device, for the tests of the USB link and the desktop demo.
//
// The testbed replaces /sys and the device nodes it creates for this process, so libudev sees
// only the devices added here. Each tty node is the slave side of a pseudo-terminal; the testbed
// hands back the master side, on which a test (or the simulated PLC's pty server) answers.
//
// Use:
//   1. Link with norvane_sim_usb.
//   2. Run under umockdev-wrapper, which preloads the library that redirects /sys and /dev. A
//      test gets that by the UMOCKDEV flag of norvane_test (tests/CMakeLists.txt): its program
//      then runs itself under the wrapper.
//   3. In the test:
//        norvane::testing::UmockdevUsbTestbed bed;
//        ASSERT_TRUE(bed.MockActive()) << "run under umockdev-wrapper";
//        const auto plc = bed.AddUsbSerial(norvane::build::kUsbVendorId);  // /dev/ttyACM0
//        // serve plc.masterFd (for example with the simulated PLC), then open the link with
//        // OpenMyDevPipe("", vid) or a provider's OpenUsbDevice().
//
// The master side sees what a pty master sees: while nobody has the node open (before the
// link's first open, and between a close and the next open, as around a re-plug prompt) a poll
// on the master reports POLLHUP at once and a read fails with EIO. A server on the master must
// wait for the next open without spinning on that (poll with a time-out and pause, for
// example). Bytes it writes while the node is closed stay queued and reach the next open,
// which a real device would not do; a server should not answer while the node is closed.
//
// Only one testbed may exist in a process at a time. The master descriptors belong to the
// testbed and stay valid while it lives; dup() one to keep it longer. Not thread-safe: set the
// testbed up from one thread before the code under test runs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

typedef struct _UMockdevIoctlBase UMockdevIoctlBase;  // from umockdev.h

namespace norvane::testing {

struct UsbSerialNode {
  std::string usbSysPath;  // the USB device (devtype usb_device)
  std::string ttySysPath;  // its tty child
  std::string devNode;     // "/dev/ttyACM0"
  int masterFd = -1;       // the pseudo-terminal master serving devNode; owned by the testbed
};

class UmockdevUsbTestbed {
 public:
  UmockdevUsbTestbed();
  ~UmockdevUsbTestbed();
  UmockdevUsbTestbed(const UmockdevUsbTestbed&) = delete;
  UmockdevUsbTestbed& operator=(const UmockdevUsbTestbed&) = delete;

  // True when the process runs under umockdev-wrapper, so that the testbed is what libudev and
  // open() see. Without it the real /sys is used: tests must fail, not pass on real hardware.
  bool MockActive() const;

  // Adds a USB device with idVendor = vendorId and idProduct = productId, one interface and a
  // tty child named ttyName: "ttyACM<n>" sits right below the interface like the ACM driver's,
  // "ttyUSB<n>" below a usb-serial port like the USB serial drivers'. Each call adds a device
  // on the next USB port (1-1, 1-2, ...), so the devices' sys paths sort in the order added; the
  // USB device's ID_PATH names its port as udev does ("pci-0000:00:14.0-usb-0:2").
  UsbSerialNode AddUsbSerial(std::string_view vendorId, std::string_view ttyName = "ttyACM0",
                             std::string_view productId = "0001");

  // Announces the device of `node` as plugged in (its USB device, then its tty) or unplugged
  // (the tty, then its USB device), as udev does: a libudev monitor of this process sees the
  // events. The devices stay in /sys and the node stays served by its master meanwhile, so that
  // the simulated PLC behind it lives through a re-plug as the real one keeps its flash.
  void Plug(const UsbSerialNode& node);
  void Unplug(const UsbSerialNode& node);

  // Adds devices given in umockdev's record format ("P: /devices/...", "E: KEY=value",
  // "A: attr=value", "N: node"), for devices other than USB serial ones. Returns false when
  // umockdev refuses the text.
  bool AddFromString(const std::string& records);

  // The master descriptor serving a node added with an "N:" line or AddUsbSerial, or -1.
  int MasterFd(const std::string& devNode) const;

  // Routes the ioctl requests on devNode (those glibc's termios functions make excepted) to
  // handler, a umockdev ioctl handler with a "handle-ioctl" signal connected; for tests that
  // need what a pty cannot do, such as modem lines. Detach before the handler goes.
  bool AttachIoctl(const std::string& devNode, UMockdevIoctlBase* handler);
  void DetachIoctl(const std::string& devNode);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace norvane::testing
