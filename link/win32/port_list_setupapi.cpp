// The port list on Windows: the friendly names of all present devices of all classes.
#include "link/win32/port_list_setupapi.h"

#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <cstring>

#include "link/port_list.h"
#include "link/win32/setupapi_text.h"

namespace norvane {

namespace {
constexpr DWORD kFriendlyNameBufferSize = 1024;
}  // namespace

std::optional<std::vector<std::string>> ComPortEntriesFromFriendlyNames() {
  HDEVINFO devices = SetupDiGetClassDevsA(nullptr, nullptr, nullptr,
                                          DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (devices == INVALID_HANDLE_VALUE) return std::nullopt;

  std::vector<std::string> entries;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof(SP_DEVINFO_DATA);
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    char name[kFriendlyNameBufferSize];
    std::memset(name, 0, sizeof name);
    if (!SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                           reinterpret_cast<BYTE*>(name), sizeof name, nullptr)) {
      continue;  // no friendly name, or it does not fit
    }
    if (auto entry =
            PortEntryFromFriendlyName(std::string_view(name, strnlen(name, sizeof name)))) {
      entries.push_back(std::move(*entry));
    }
  }
  SetupDiDestroyDeviceInfoList(devices);
  return entries;
}

std::vector<std::string> ListSerialPorts() {
  std::vector<std::string> ports =
      ComPortEntriesFromFriendlyNames().value_or(std::vector<std::string>{});
  std::sort(ports.begin(), ports.end());
  return ports;
}

// COM port names do not change when a device is plugged in again.
std::vector<StablePortName> ListStablePortNames() { return {}; }

}  // namespace norvane
