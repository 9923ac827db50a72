// ConfigureLine lowers DTR and RTS. A pseudo-terminal has no modem lines, so the device's
// modem-line requests are taken over here by a umockdev ioctl handler that records them and
// answers like a serial port with modem lines; every other request goes on to the pty.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <umockdev.h>

#include <atomic>
#include <cstring>

#include "link/posix/serial_link.h"
#include "usb_test_support.h"

namespace norvane {
namespace {

struct ModemLines {
  std::atomic<int> cleared{0};  // bits asked to be lowered with TIOCMBIC
  std::atomic<int> set{0};      // bits asked to be raised with TIOCMBIS or set with TIOCMSET
};

gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
  auto* lines = static_cast<ModemLines*>(data);
  const gulong request = umockdev_ioctl_client_get_request(client);
  if (request == TIOCMBIC || request == TIOCMBIS || request == TIOCMSET) {
    GError* error = nullptr;
    UMockdevIoctlData* bits = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                          sizeof(int), &error);
    if (bits == nullptr) {
      g_clear_error(&error);
      umockdev_ioctl_client_complete(client, -1, EFAULT);
      return TRUE;
    }
    int value = 0;
    std::memcpy(&value, bits->data, sizeof value);
    umockdev_ioctl_data_unref(bits);
    (request == TIOCMBIC ? lines->cleared : lines->set).fetch_or(value);
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
  }
  int err = 0;
  GError* error = nullptr;
  const int result = umockdev_ioctl_client_execute(client, &err, &error);
  g_clear_error(&error);
  umockdev_ioctl_client_complete(client, result, err);
  return TRUE;
}

class ModemLinesTest : public UmockdevTest, public ::testing::WithParamInterface<LineProfile> {};

TEST_P(ModemLinesTest, ConfigureLineLowersDtrAndRts) {
  const auto plc = bed.AddUsbSerial("fff0", "ttyUSB0");
  ModemLines lines;
  UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
  g_signal_connect(handler, "handle-ioctl", G_CALLBACK(OnIoctl), &lines);
  ASSERT_TRUE(bed.AttachIoctl(plc.devNode, handler));

  {
    OpenResult r = OpenSerialPort(plc.devNode, 10);
    ASSERT_TRUE(r.link) << r.reason;
    r.link->ConfigureLine(GetParam());
  }
  EXPECT_EQ(lines.cleared.load() & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
  EXPECT_EQ(lines.set.load() & (TIOCM_DTR | TIOCM_RTS), 0);
  bed.DetachIoctl(plc.devNode);
  g_object_unref(handler);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ModemLinesTest,
                         ::testing::Values(LineProfile::Application, LineProfile::Transfer));

}  // namespace
}  // namespace norvane
