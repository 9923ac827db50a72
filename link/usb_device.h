// What identifies the PLC's USB device on every platform; each platform's search (libudev in
// link/posix, SetupAPI in link/win32) matches it together with the build's vendor id.
#pragma once

#include <string_view>

namespace norvane {

// The product id that the PLC's USB device reports.
inline constexpr std::string_view kUsbProductId = "0001";

}  // namespace norvane
