#include "frontend/image_pin.h"

#include <cctype>

namespace norvane::frontend {

namespace {

constexpr std::size_t kSha256Digits = 64;
constexpr std::string_view kOptionName = "--expect-sha256";

// The text shown in a refusal: printable ASCII as it is, anything else as "?", at most 80
// characters, so that a hostile value cannot reach the terminal as control characters.
std::string Shown(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 80)) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return text.size() > 80 ? out + "..." : out;
}

}  // namespace

ImagePin PinOf(const std::optional<std::string>& option, const char* variable) {
  ImagePin pin;
  std::string_view given;
  if (option) {
    pin.source = std::string(kOptionName);
    given = *option;
  } else if (variable != nullptr) {
    pin.source = std::string(kPinVariable);
    given = variable;
  } else {
    return pin;
  }
  bool hex = given.size() == kSha256Digits;
  for (const char c : given) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
  if (!hex) {
    pin.error = "The SHA-256 given with " + pin.source + " (\"" + Shown(given) + "\") is not " +
                "64 hexadecimal digits; copy the image's SHA-256 as --version prints it" +
                (option ? std::string(".")
                        : ", or unset " + pin.source + " to write without a pin.");
    return pin;
  }
  for (const char c : given) {
    pin.sha256 += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return pin;
}

std::string PinRefusal(const ImagePin& pin, std::string_view imageSha256,
                       std::string_view imageName) {
  if (pin.sha256.empty() || pin.sha256 == imageSha256) return {};
  return "The image " + std::string(imageName) + " has the SHA-256 " + std::string(imageSha256) +
         ", not the " + pin.sha256 + " that " + pin.source +
         " allows, so it was not written to any PLC. Give the image with that SHA-256, or the "
         "SHA-256 of this image if it is the one to write.";
}

}  // namespace norvane::frontend
