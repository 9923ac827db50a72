/*
 * Decides by text alone which friendly names become port-list entries and which interface paths
 * belong to the PLC's USB device.
 */
#include "link/win32/setupapi_text.h"

#include "link/usb_device.h"

namespace norvane {

std::optional<std::string> PortEntryFromFriendlyName(std::string_view friendlyName) {
  const std::size_t open = friendlyName.find("(COM");
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t begin = open + 1;
  const std::size_t close = friendlyName.rfind(')');
  // In "A) (COM3" the last ")" stands before the entry; without this test close - begin would wrap
  // around to a huge length.
  if (close == std::string_view::npos || close < begin) return std::nullopt;
  const std::string_view entry = friendlyName.substr(begin, close - begin);
  if (entry.size() > kPortEntryMaxLength) return std::nullopt;
  return std::string(entry);
}

std::string UsbMatchText(std::string_view vendorId) {
  std::string text = "vid_";
  text += vendorId;
  text += "&pid_";
  text += kUsbProductId;
  return text;
}

bool PathHoldsMatchText(std::string_view interfacePath, std::string_view matchText) {
  return interfacePath.find(matchText) != std::string_view::npos;
}

// With an empty pipe name a path of 298 characters just fits the 300 bytes; 299 does not.
bool FitsInterfacePathBuffer(std::size_t pathLength, std::size_t pipeNameLength) {
  // path, "\", pipe name, terminating zero
  return pathLength + 1 + pipeNameLength + 1 <= kInterfacePathBufferSize;
}

}  // namespace norvane
