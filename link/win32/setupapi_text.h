// The text rules of the device searches that run over the device installation functions
// (SetupAPI): pure functions, so that every platform's tests can check them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

// Longest port-list entry: the width of selectedComPort.
inline constexpr std::size_t kPortEntryMaxLength = 9;

// The port-list entry for a device's friendly name: from the character after the "(" of the
// first "(COM" up to, not including, the last ")" of the name ("Communications Port (COM1)" ->
// "COM1", "X (COM3) (Y)" -> "COM3) (Y"). Nothing for a name without "(COM", without a ")" after
// it, or whose entry would be longer than kPortEntryMaxLength: such a device never enters the list.
std::optional<std::string> PortEntryFromFriendlyName(std::string_view friendlyName);

// The text an interface path must hold to be the PLC's USB device: "vid_" + the vendor id
// (four lower-case hexadecimal digits) + "&pid_0001".
std::string UsbMatchText(std::string_view vendorId);

// Case-sensitive substring test of an interface path against the match text.
bool PathHoldsMatchText(std::string_view interfacePath, std::string_view matchText);

// Size of the interface path buffer of the USB search.
inline constexpr std::size_t kInterfacePathBufferSize = 300;

// Whether an interface path of `pathLength` characters fits the buffer together with the
// backslash, the pipe name and the terminating zero. A path that does not fit is not a match.
bool FitsInterfacePathBuffer(std::size_t pathLength, std::size_t pipeNameLength);

}  // namespace norvane
