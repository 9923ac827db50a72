// The USB search over a umockdev testbed: which device becomes the link.
#include "link/posix/usb_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "link/posix/scaled_link_provider.h"
#include "link/posix/serial_link.h"
#include "usb_test_support.h"

namespace norvane {
namespace {

using ::testing::HasSubstr;

constexpr char kVid[] = "fff0";  // letters in it, so that case matters
constexpr unsigned kDivisor = 10;

using UsbSearchTest = UmockdevTest;

class UsbSearchMatchTest : public UmockdevTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(UsbSearchMatchTest, OpensTheTtyOfTheMatchingDevice) {
  const auto plc = bed.AddUsbSerial(kVid, GetParam());
  // poll ignores a negative descriptor, so without this check a pty that was never made would look
  // like a link opened on the wrong device, after a two-second wait.
  ASSERT_GE(plc.masterFd, 0);
  OpenResult r = OpenMyDevPipe("", kVid, kDivisor);
  ASSERT_TRUE(r.link) << r.reason;
  EXPECT_TRUE(r.reason.empty());
  EXPECT_TRUE(ReachesMaster(*r.link, plc.masterFd));
}

// An ACM device has its tty right below the interface; a USB serial adapter has a usb-serial
// port in between.
INSTANTIATE_TEST_SUITE_P(TtyKinds, UsbSearchMatchTest, ::testing::Values("ttyACM0", "ttyUSB0"));

TEST_F(UsbSearchTest, IdsThatDifferInAnyCharacterOrInCaseDoNotMatch) {
  bed.AddUsbSerial("FFF0", "ttyACM0");         // vendor id in upper case
  bed.AddUsbSerial("fff1", "ttyACM1");         // another vendor
  bed.AddUsbSerial(kVid, "ttyACM2", "0002");   // another product
  bed.AddUsbSerial(kVid, "ttyACM3", "0001 ");  // not exactly 0001
  const OpenResult r = OpenMyDevPipe("", kVid, kDivisor);
  EXPECT_FALSE(r.link);
  EXPECT_THAT(r.reason, HasSubstr("No USB device with vendor id fff0 and product id 0001 is "
                                  "present"));
}

// Both devices match, so an open link alone proves little; the bytes have to come out at the
// master of the one added first.
TEST_F(UsbSearchTest, TheFirstOfTwoMatchingDevicesIsChosen) {
  const auto first = bed.AddUsbSerial(kVid, "ttyACM0");
  bed.AddUsbSerial(kVid, "ttyACM1");
  OpenResult r = OpenMyDevPipe("", kVid, kDivisor);
  ASSERT_TRUE(r.link) << r.reason;
  EXPECT_TRUE(ReachesMaster(*r.link, first.masterFd));
}

TEST_F(UsbSearchTest, AMatchThatAnotherProgramHoldsIsPassedOver) {
  const auto busy = bed.AddUsbSerial(kVid, "ttyACM0");
  const auto free = bed.AddUsbSerial(kVid, "ttyACM1");
  // holder stays in scope to the end of the test, which keeps the first match occupied while the
  // search runs.
  OpenResult holder = OpenSerialPort(busy.devNode);
  ASSERT_TRUE(holder.link) << holder.reason;

  OpenResult r = OpenMyDevPipe("", kVid, kDivisor);
  ASSERT_TRUE(r.link) << r.reason;
  EXPECT_TRUE(ReachesMaster(*r.link, free.masterFd));
}

// Differs from the case with no match: the reason has to say that the device is present, and also
// carry the cause of the failed open.
TEST_F(UsbSearchTest, WhenTheOnlyMatchIsHeldTheOpenFailsWithTheReason) {
  const auto plc = bed.AddUsbSerial(kVid, "ttyACM0");
  OpenResult holder = OpenSerialPort(plc.devNode);
  ASSERT_TRUE(holder.link) << holder.reason;

  const OpenResult r = OpenMyDevPipe("", kVid, kDivisor);
  EXPECT_FALSE(r.link);
  EXPECT_THAT(r.reason, HasSubstr("vendor id fff0 and product id 0001 is present but cannot "
                                  "be opened"));
  EXPECT_THAT(r.reason, HasSubstr("in use by another program"));
}

TEST_F(UsbSearchTest, TheProviderOpensTheUsbDeviceOfItsVendorId) {
  // A vendor id other than kVid shows that the search uses the id handed to the provider.
  const auto plc = bed.AddUsbSerial("0a1b", "ttyACM0");
  auto provider = MakeScaledLinkProvider(kDivisor, "0a1b");
  OpenResult r = provider->OpenUsbDevice();
  ASSERT_TRUE(r.link) << r.reason;
  EXPECT_TRUE(ReachesMaster(*r.link, plc.masterFd));
  // One digit off, 0a1c gets no link although the 0a1b device is still in the testbed.
  EXPECT_FALSE(MakeScaledLinkProvider(kDivisor, "0a1c")->OpenUsbDevice().link);
}

}  // namespace
}  // namespace norvane
