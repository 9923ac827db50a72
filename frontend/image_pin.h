// The one image a station may write: --expect-sha256 HEX, or NORVANE_EXPECT_SHA256 for a
// station that starts the program from a script it cannot change. The option wins over the
// variable; the image is judged before any port is opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvane::frontend {

inline constexpr char kPinVariable[] = "NORVANE_EXPECT_SHA256";

struct ImagePin {
  std::string sha256;  // 64 lower-case hexadecimal digits; empty: no pin
  std::string source;  // "--expect-sha256" or the variable's name
  std::string error;   // why the pin given cannot be used, in a sentence; empty when it can
};

// The pin of this run: the option's value when given, else the variable's when it is set (an
// empty variable is refused: a script that meant to pin and filled in nothing must not write
// whatever image it has). 64 hexadecimal digits of either case, nothing else.
ImagePin PinOf(const std::optional<std::string>& option, const char* variable);

// Why the image named `imageName` with this SHA-256 may not be written under `pin`, in a
// sentence that names both digests; empty when the pin allows it (or there is none).
std::string PinRefusal(const ImagePin& pin, std::string_view imageSha256,
                       std::string_view imageName);

}  // namespace norvane::frontend
