#include "link/win32/usb_search_setupapi.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "build_config.h"
#include "link/win32/setupapi_text.h"

namespace norvane {

const GUID kUsbDeviceInterfaceClass = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

namespace {

constexpr DWORD kLastMemberIndex = 2147483647;

// The size fields of the two SetupAPI records are those of this build's architecture: the
// detail record's fixed part is 5 bytes in the 32-bit layout and 8 in the 64-bit one, and
// the interface record is 28 and 32 bytes long.
#ifdef _WIN64
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 8);
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 32);
#else
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 5);
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 28);
#endif

HANDLE OpenPath(const char* path) {
  return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

HANDLE OpenOneDevice(HDEVINFO deviceList, PSP_DEVICE_INTERFACE_DATA interfaceData,
                     char* devicePath) {
  DWORD required = 0;
  SetupDiGetDeviceInterfaceDetailA(deviceList, interfaceData, nullptr, 0, &required, nullptr);
  if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return INVALID_HANDLE_VALUE;

  auto* detail = static_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(std::calloc(1, required));
  if (detail == nullptr) return INVALID_HANDLE_VALUE;
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);

  HANDLE handle = INVALID_HANDLE_VALUE;
  if (SetupDiGetDeviceInterfaceDetailA(deviceList, interfaceData, detail, required, nullptr,
                                       nullptr)) {
    // The path ends at its terminating zero or at the end of the record, whichever is first.
    const std::size_t room = required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    const std::size_t length = strnlen(detail->DevicePath, room);
    // A path that cannot take the backslash and the zero as well is no match (the worker's pipe
    // name is empty; OpenMyDevPipe checks a longer one again).
    if (FitsInterfacePathBuffer(length, 0)) {
      std::memcpy(devicePath, detail->DevicePath, length);
      devicePath[length] = '\0';
      if (PathHoldsMatchText(std::string_view(devicePath, length),
                             UsbMatchText(build::kUsbVendorId))) {
        handle = OpenPath(devicePath);
      }
    }
  }
  std::free(detail);
  return handle;
}

HANDLE OpenUsbDevice(const GUID* interfaceClass, char* devicePath) {
  HDEVINFO deviceList = SetupDiGetClassDevsA(interfaceClass, nullptr, nullptr,
                                             DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  // A platform that cannot produce the list has no device to offer.
  if (deviceList == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;

  HANDLE found = INVALID_HANDLE_VALUE;
  for (DWORD index = 0; index < kLastMemberIndex; ++index) {
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
    if (!SetupDiEnumDeviceInterfaces(deviceList, nullptr, interfaceClass, index, &interfaceData)) {
      if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
      continue;
    }
    found = OpenOneDevice(deviceList, &interfaceData, devicePath);
    if (found != INVALID_HANDLE_VALUE) break;
  }
  SetupDiDestroyDeviceInfoList(deviceList);
  return found;
}

int GetUsbDeviceFileName(const GUID* interfaceClass, char* devicePath) {
  HANDLE handle = OpenUsbDevice(interfaceClass, devicePath);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(handle);
  return 1;
}

HANDLE OpenMyDevPipe(const char* pipeName) {
  char devicePath[kInterfacePathBufferSize];
  std::memset(devicePath, 0, sizeof devicePath);
  if (!GetUsbDeviceFileName(&kUsbDeviceInterfaceClass, devicePath)) return INVALID_HANDLE_VALUE;
  if (!FitsInterfacePathBuffer(std::strlen(devicePath), std::strlen(pipeName))) {
    return INVALID_HANDLE_VALUE;
  }
  std::strcat(devicePath, "\\");
  std::strcat(devicePath, pipeName);
  return OpenPath(devicePath);
}

}  // namespace norvane
