// The USB device search's SetupAPI calls on this build's architecture: a device set made in the
// test holds one interface of the USB device class, and the search's own functions read it
// through the real SetupAPI of the platform. The record sizes they pass (the interface record
// and the fixed part of the detail record) must be the ones the platform accepts: 28 and 5 bytes
// in the 32-bit layout, 32 and 8 in the 64-bit one.
#include "link/win32/usb_search_setupapi.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <setupapi.h>

#include <cstring>
#include <string>

#include "build_config.h"
#include "link/win32/setupapi_text.h"

namespace norvane {
namespace {

#ifdef _WIN64
constexpr DWORD kInterfaceRecordSize = 32;
constexpr DWORD kDetailRecordSize = 8;
#else
constexpr DWORD kInterfaceRecordSize = 28;
constexpr DWORD kDetailRecordSize = 5;
#endif

// A device set of its own with one device and one USB device interface on it, whose reference
// string holds `reference`.
class OneUsbInterface : public ::testing::Test {
 protected:
  void Make(const std::string& instance, const std::string& reference) {
    set_ = SetupDiCreateDeviceInfoList(&kUsbDeviceInterfaceClass, nullptr);
    ASSERT_NE(set_, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    ASSERT_TRUE(SetupDiCreateDeviceInfoA(set_, instance.c_str(), &kUsbDeviceInterfaceClass, nullptr,
                                         nullptr, 0, &device))
        << "error " << GetLastError();
    iface_.cbSize = sizeof iface_;
    ASSERT_TRUE(SetupDiCreateDeviceInterfaceA(set_, &device, &kUsbDeviceInterfaceClass,
                                              reference.c_str(), 0, &iface_))
        << "error " << GetLastError();
  }
  void TearDown() override {
    if (set_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(set_);
  }

  // The interface path as SetupAPI gives it with the record size of this architecture.
  std::string PathOf(DWORD detailSize = kDetailRecordSize) {
    DWORD required = 0;
    SetupDiGetDeviceInterfaceDetailA(set_, &iface_, nullptr, 0, &required, nullptr);
    std::string buffer(required, '\0');
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(buffer.data());
    detail->cbSize = detailSize;
    if (!SetupDiGetDeviceInterfaceDetailA(set_, &iface_, detail, required, nullptr, nullptr)) {
      return {};
    }
    return detail->DevicePath;
  }

  HDEVINFO set_ = INVALID_HANDLE_VALUE;
  SP_DEVICE_INTERFACE_DATA iface_{};
};

TEST_F(OneUsbInterface, EnumerationAcceptsTheInterfaceRecordSize) {
  Make("USB\\NORVANE\\1", "plc");
  SP_DEVICE_INTERFACE_DATA found{};
  found.cbSize = kInterfaceRecordSize;
  ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set_, nullptr, &kUsbDeviceInterfaceClass, 0, &found))
      << "error " << GetLastError();
  EXPECT_TRUE(IsEqualGUID(found.InterfaceClassGuid, kUsbDeviceInterfaceClass));
  // The record of the other layout is refused: the size is checked, not ignored.
  SP_DEVICE_INTERFACE_DATA other{};
  other.cbSize = kInterfaceRecordSize == 28 ? 32 : 28;
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set_, nullptr, &kUsbDeviceInterfaceClass, 0, &other));
}

TEST_F(OneUsbInterface, DetailCallAcceptsTheDetailRecordSize) {
  Make("USB\\NORVANE\\1", "plc");
  const std::string path = PathOf();
  EXPECT_NE(path.find("plc"), std::string::npos) << path;
  EXPECT_EQ(PathOf(kDetailRecordSize == 5 ? 8 : 5), "") << "the other layout's size is refused";
}

TEST_F(OneUsbInterface, OpenOneDeviceReadsTheMatchingPathThroughSetupApi) {
  // The match text in the reference string: the path holds it whatever SetupAPI does with the
  // case of the instance id. The device behind the path does not exist, so the open fails; the
  // path the search read stays in its buffer.
  const std::string match = UsbMatchText(build::kUsbVendorId);
  Make("USB\\NORVANE\\2", match);
  const std::string expected = PathOf();
  ASSERT_NE(expected.find(match), std::string::npos) << expected;

  char devicePath[kInterfacePathBufferSize];
  std::memset(devicePath, 0, sizeof devicePath);
  EXPECT_EQ(OpenOneDevice(set_, &iface_, devicePath), INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::string(devicePath), expected);
}

TEST_F(OneUsbInterface, OpenOneDeviceLeavesAPathWithoutTheMatchTextAlone) {
  Make("USB\\NORVANE\\3", "vid_0000&pid_0001");
  char devicePath[kInterfacePathBufferSize];
  std::memset(devicePath, 0, sizeof devicePath);
  EXPECT_EQ(OpenOneDevice(set_, &iface_, devicePath), INVALID_HANDLE_VALUE);
  // The path was copied (it fits) but not opened: the search goes on to the next interface.
  EXPECT_NE(std::string(devicePath).find("vid_0000&pid_0001"), std::string::npos) << devicePath;
}

}  // namespace
}  // namespace norvane
