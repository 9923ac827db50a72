#include "engine/state_messages.h"

#include <array>

namespace norvane {

namespace {

constexpr std::string_view kWrongType = "PLC type is WRONG";

// One row per value of (result AND 0x0F); a null entry falls back to the state's "unknown"
// message.
struct StateTable {
  std::array<std::string_view, 16> byLowNibble;
  std::string_view unknown;
};

constexpr StateTable MakeTable(std::initializer_list<int> wrongType, int errorCode,
                               std::string_view errorText, std::string_view noResponse,
                               std::string_view unknown) {
  StateTable t{};
  for (int n : wrongType) t.byLowNibble[static_cast<std::size_t>(n)] = kWrongType;
  t.byLowNibble[static_cast<std::size_t>(errorCode)] = errorText;
  t.byLowNibble[8] = noResponse;
  t.unknown = unknown;
  return t;
}

// State 1 also knows run mode (22: low nibble 6).
constexpr StateTable kHandshake = [] {
  StateTable t = MakeTable({1, 2, 5}, 7, "UNKNOWN ERROR CODE @ State 1", "NO RESPONSE @ State 1",
                           "UNKNOWN MESSAGE");
  t.byLowNibble[6] = "PLC in RUN MODE";
  return t;
}();
constexpr StateTable kIdCheck = MakeTable({2, 3, 5}, 7, "UNKNOWN ERROR CODE @ State 2",
                                          "NO RESPONSE @ State 2", "UNKNOWN MESSAGE @ State 2");
constexpr StateTable kEraseRequest = MakeTable({3, 4, 5}, 7, "UNKNOWN ERROR CODE @ State 3",
                                               "NO RESPONSE @ State 3",
                                               "UNKNOWN MESSAGE @ State 3");

}  // namespace

std::string_view StateMessage(WorkerState state, ResultCode result) {
  const StateTable& table = state == WorkerState::Handshake ? kHandshake
                            : state == WorkerState::IdCheck ? kIdCheck
                                                            : kEraseRequest;
  const std::string_view text = table.byLowNibble[result & 0x0F];
  return text.empty() ? table.unknown : text;
}

}  // namespace norvane
