// The port list over a umockdev testbed: which ttys are serial ports, and under which names.
#include "link/port_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/posix/serial_link.h"
#include "usb_test_support.h"

namespace norvane {
namespace {

using PortListTest = UmockdevTest;

// A tty record in umockdev's format.
std::string Tty(const std::string& devpath, const std::string& name, const std::string& dev,
                const std::string& attributes = "") {
  return "P: " + devpath + "\nN: " + name + "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + name +
         "\nA: dev=" + dev + "\n" + attributes + "\n";
}

TEST_F(PortListTest, ListsSerialHardwareByKernelNameAndNothingElse) {
  bed.AddUsbSerial("fff0", "ttyUSB0");
  bed.AddUsbSerial("1234", "ttyACM0");
  bed.AddUsbSerial("fff0", "ttyUSB10000");  // longer than an entry may be
  ASSERT_TRUE(bed.AddFromString(
      "P: /devices/pnp0/00:05\nE: SUBSYSTEM=pnp\n\n" +
      Tty("/devices/pnp0/00:05/tty/ttyS0", "ttyS0", "4:64", "A: type=4\nA: port=0x3F8\n") +
      "\nP: /devices/platform/serial8250\nE: SUBSYSTEM=platform\n\n" +
      Tty("/devices/platform/serial8250/tty/ttyS1", "ttyS1", "4:65", "A: type=0\nA: port=0x0\n") +
      "\n" + Tty("/devices/virtual/tty/tty", "tty", "5:0") + "\n" +
      Tty("/devices/virtual/tty/tty1", "tty1", "4:1") + "\n" +
      Tty("/devices/virtual/tty/console", "console", "5:1") + "\n" +
      Tty("/devices/virtual/tty/ptmx", "ptmx", "5:2") + "\n" +
      Tty("/devices/virtual/tty/ptyp0", "ptyp0", "2:0") + "\n" +
      Tty("/devices/virtual/tty/ttyp0", "ttyp0", "3:0")));

  EXPECT_EQ(ListSerialPorts(), (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyUSB0"}));
}

TEST_F(PortListTest, AnEntryOpensAsTheDeviceOfThatName) {
  const auto adapter = bed.AddUsbSerial("fff0", "ttyUSB0");
  ASSERT_EQ(ListSerialPorts(), (std::vector<std::string>{"ttyUSB0"}));
  OpenResult r = OpenSerialPort("ttyUSB0", 10);
  ASSERT_TRUE(r.link) << r.reason;
  EXPECT_TRUE(ReachesMaster(*r.link, adapter.masterFd));
}

// A re-plug can bring an ACM device back as ttyACM1; its by-path link names its place on the
// bus and stays. Ports without one (an on-board UART) have no stable name.
TEST_F(PortListTest, StableNamesAreTheByPathLinksOfThePortsThatHaveOne) {
  const std::string byPath = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0";
  const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-3";
  const std::string records = "P: " + usb + "\nE: SUBSYSTEM=usb\n\n" +              //
                              "P: " + usb + "/1-3:1.0\nE: SUBSYSTEM=usb\n\n" +      //
                              "P: " + usb + "/1-3:1.0/tty/ttyACM1\nN: ttyACM1\n" +  //
                              "S: serial/by-path/pci-0000:00:14.0-usb-0:3:1.0\n" +  //
                              "S: serial/by-id/usb-Norvane_PLC-if00\n" +            //
                              "E: SUBSYSTEM=tty\nE: DEVNAME=/dev/ttyACM1\nA: dev=166:1\n\n" +
                              "P: /devices/pnp0/00:05\nE: SUBSYSTEM=pnp\n\n" +
                              Tty("/devices/pnp0/00:05/tty/ttyS0", "ttyS0", "4:64", "A: type=4\n");
  ASSERT_TRUE(bed.AddFromString(records));

  EXPECT_EQ(ListSerialPorts(), (std::vector<std::string>{"ttyACM1", "ttyS0"}));
  const std::vector<StablePortName> stable = ListStablePortNames();
  ASSERT_EQ(stable.size(), 1u);
  EXPECT_EQ(stable[0].name, "ttyACM1");
  EXPECT_EQ(stable[0].byPath, byPath);
}

}  // namespace
}  // namespace norvane
