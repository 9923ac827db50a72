#include "sim/sim_config.h"

#include <array>

namespace norvane::sim {

namespace {
constexpr std::array<std::string_view, kRequestKinds> kNames = {
    "wake-up",      "handshake",   "app-id",       "read-d1386",     "read-d1001",
    "read-d1148",   "app-version", "app-erase",    "erase-follow-up", "loader-id",
    "loader-version", "loader-erase", "erase-close", "update",        "block",
    "end-of-transfer",
};
}  // namespace

std::string_view RequestName(Request request) {
  return kNames[static_cast<std::size_t>(request)];
}

std::optional<Request> RequestFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Request>(i);
  }
  return std::nullopt;
}

std::uint32_t ExpectedImageLength(const SimConfig& config) {
  if (config.expectedImage) return static_cast<std::uint32_t>(config.expectedImage->size());
  return config.imageLength.value_or(kDefaultImageLength);
}

FaultRule RunModeFault() {
  FaultRule rule;
  rule.request = Request::Handshake;
  rule.kind = FaultKind::Exception;
  rule.count = 0;
  rule.exceptionClass = 1;
  rule.exceptionCode = 0;
  return rule;
}

}  // namespace norvane::sim
