/*
 * Translates requests to and from their text names, settles the expected image length and builds
 * fault rules. The functions in Fault start from Of, which sets request, kind and range, and then
 * fill in the fields their kind needs. Nothing here keeps state; the rules are plain values for
 * the caller to place in a configuration.
 */
#include "sim/sim_config.h"

#include <array>
#include <utility>

namespace norvane::sim {

namespace {
// Indexed by the numeric value of Request, so the order must follow the enumerators. Too many
// names fail to compile, but too few would leave empty entries at the end.
constexpr std::array<std::string_view, kRequestKinds> kNames = {
    "wake-up",         "handshake",  "app-id",         "read-d1386",
    "read-d1001",      "read-d1148", "app-version",    "app-erase",
    "erase-follow-up", "loader-id",  "loader-version", "loader-erase",
    "erase-close",     "update",     "block",          "end-of-transfer",
};
}  // namespace

std::string_view RequestName(Request request) { return kNames[static_cast<std::size_t>(request)]; }

// The inverse of RequestName. The whole name must match, case included: "block" is found, "Block"
// gives nullopt.
std::optional<Request> RequestFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Request>(i);
  }
  return std::nullopt;
}

// An expected image wins over imageLength, even if both are set; the default applies only when
// neither is.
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

namespace Fault {

// Fields not set here keep the defaults of FaultRule.
FaultRule Of(Request request, FaultKind kind, int first, int count) {
  FaultRule rule;
  rule.request = request;
  rule.kind = kind;
  rule.first = first;
  rule.count = count;
  return rule;
}

FaultRule Drop(Request request, int first, int count) {
  return Of(request, FaultKind::Drop, first, count);
}

FaultRule Late(Request request, microseconds delay, int first, int count) {
  FaultRule rule = Of(request, FaultKind::Late, first, count);
  rule.delay = delay;
  return rule;
}

// The gap is stored in `delay`, the field Late uses for its delay; `kind` tells the two apart.
FaultRule Split(Request request, microseconds gap, int first, int count) {
  FaultRule rule = Of(request, FaultKind::Split, first, count);
  rule.delay = gap;
  return rule;
}

FaultRule Exception(Request request, std::uint8_t exceptionClass, std::uint8_t exceptionCode,
                    int first, int count) {
  FaultRule rule = Of(request, FaultKind::Exception, first, count);
  rule.exceptionClass = exceptionClass;
  rule.exceptionCode = exceptionCode;
  return rule;
}

FaultRule WrongAck(Request request, std::uint8_t ackByte, int first, int count) {
  FaultRule rule = Of(request, FaultKind::WrongAck, first, count);
  rule.ackByte = ackByte;
  return rule;
}

FaultRule Short(Request request, std::size_t length, int first, int count) {
  FaultRule rule = Of(request, FaultKind::Short, first, count);
  rule.shortLength = length;
  return rule;
}

FaultRule Garbage(Request request, std::vector<std::uint8_t> bytes, int first, int count) {
  FaultRule rule = Of(request, FaultKind::Garbage, first, count);
  rule.garbage = std::move(bytes);
  return rule;
}

// `occurrence` becomes `first`, and the count is left to the default argument of Of.
FaultRule HangUp(Request request, int occurrence, bool comesBack) {
  FaultRule rule = Of(request, FaultKind::HangUp, occurrence);
  rule.comesBack = comesBack;
  return rule;
}

// Shares `garbage` with Garbage and `delay` with Late and Split, so a reader of the rule must
// check `kind` first.
FaultRule StrayAhead(Request request, int occurrence, std::vector<std::uint8_t> bytes,
                     microseconds gap) {
  FaultRule rule = Of(request, FaultKind::Stray, occurrence);
  rule.garbage = std::move(bytes);
  rule.delay = gap;
  return rule;
}

}  // namespace Fault

}  // namespace norvane::sim
