#include "protocol/loader.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "engine/core/model_catalogue.h"
#include "protocol/ascii_bytes.h"
#include "protocol/loader_exchange.h"
#include "engine/core/selected_model.h"

namespace norvane {

namespace {

// Loader commands: bare ASCII, no framing, no terminator.
constexpr std::string_view kIdCommand = "ID";
constexpr std::string_view kVersionCommand = "VERSION";
constexpr std::string_view kEraseCommand = "ERASE";
constexpr std::string_view kUpdateCommand = "UPDATE";
constexpr std::array<std::uint8_t, 1> kEotCommand = {kEot};

// The erase classes: how many "ERASE" steps an image of L bytes needs.
std::uint32_t EraseSteps(std::string_view model, std::uint32_t length) {
  if (IsOneOf(model, {"MR5-R-V2", "MR5-R-V4", "KW5-MOB", "GB58", "MR5-N", "HU46"})) {
    return length / 131072 + 1;  // 128 KiB blocks, one more even for an exact multiple
  }
  if (IsOneOf(model, {"HU", "HU-W"})) return length / 16384 + 1;
  if (IsInGroup(model, ModelGroup::Sector4kModels)) {
    // The last 4096 bytes are never erased; a shorter image leaves nothing to erase.
    const std::uint32_t erased = length > kSectorReserve ? length - kSectorReserve : 0;
    return (erased + 4095) / 4096;
  }
  if (IsOneOf(model, {"BT600-AIO", "KW6-AIO", "PH6-AIO"})) {
    return length / 2048 + (length % 2048 != 0 ? 1 : 0);
  }
  if (model == "40KW5-AIO") return 4;
  return length / 2048 + 1;
}

// One-byte command answered by one ACK, under the loader's rules.
bool ExchangeForAck(SharedState& state, Link& link, std::span<const std::uint8_t> command,
                    const ExchangeRules& rules = kLoaderRules) {
  std::array<std::uint8_t, 1> reply{};
  return Exchange(state, link, command, reply, AcceptAck, rules) == ExchangeEnd::Accepted;
}

}  // namespace

ResultCode CheckID_B(SharedState& state, Link& link) {
  link.SetTimeouts(TimeoutProfile::Standard);
  // The rule follows the model, first match wins. Loaders reached over a COM port report the
  // code without bit 15; the 0x000C family may also report 0x000D.
  const std::uint16_t code = state.selectedPLCID;
  const bool fullCode = SelectedIn(state, ModelGroup::UsbModels);
  const bool familyRule = !fullCode && code == 0x000C;
  const auto expected = static_cast<std::uint16_t>(fullCode ? code : (code & 0x7FFF));
  auto judge = [&](std::span<std::uint8_t> r, std::size_t n) {
    if (!Acknowledged(r, n)) return Verdict::ReadFailure;
    const auto id = static_cast<std::uint16_t>(r[1] << 8 | r[2]);
    const bool match = familyRule ? (id == 0x000C || id == 0x000D) : id == expected;
    return match ? Verdict::Accept : Verdict::ReadFailure;
  };
  std::array<std::uint8_t, 3> reply{};
  if (Exchange(state, link, AsciiBytes(kIdCommand), reply, judge, kLoaderRules) !=
      ExchangeEnd::Accepted) {
    return kLoaderExhausted;
  }
  // Accepted by the family rule, errCounter keeps the read failures of this exchange.
  if (!familyRule) Set(state.errCounter, 0);
  return kSuccess;
}

ResultCode read_fu_version_B(SharedState& state) {
  if (!state.hSerial) return kLoaderExhausted;  // no link: no answer
  Link& link = *state.hSerial;
  link.SetTimeouts(TimeoutProfile::Standard);
  std::array<std::uint8_t, 3> reply{};
  if (Exchange(state, link, AsciiBytes(kVersionCommand), reply, AcceptAck, kLoaderRules) !=
      ExchangeEnd::Accepted) {
    return kLoaderExhausted;  // BT_fu_version keeps its value
  }
  // The low digit of byte 1 is the major version, the high digit of byte 2 the minor.
  state.BT_fu_version = static_cast<std::uint8_t>((reply[1] & 0x0F) << 4 | reply[2] >> 4);
  Set(state.errCounter, 0);
  return kSuccess;
}

ResultCode SendErase_B(SharedState& state, Link& link) {
  link.SetTimeouts(TimeoutProfile::Standard);
  const std::string_view model = SelectedModel(state);
  const std::uint32_t steps = EraseSteps(model, state.fileLength.load(std::memory_order_relaxed));
  // A 4 KiB-sector loader does not take a repeated step: the first failure ends the erase.
  const std::uint8_t stepLimit =
      IsInGroup(model, ModelGroup::Sector4kModels) ? 1 : kExchangeFailureLimit;
  Set(state.flashStatus, kErasing);
  Set(state.progress, 0);
  for (std::uint32_t k = 0; k < steps; ++k) {
    // The last step is followed by the closing byte: its ACK gets the settle wait.
    const ExchangeRules rules{.failureLimit = stepLimit, .loader = true, .settle = k + 1 == steps};
    if (!ExchangeForAck(state, link, AsciiBytes(kEraseCommand), rules)) {
      return kLoaderExhausted;
    }
    Set(state.errCounter, 0);
    Set(state.progress, static_cast<std::int32_t>(std::uint64_t{k} * 100 / steps));
  }
  // The closing byte has the full retry budget on every model.
  if (!ExchangeForAck(state, link, kEotCommand, kClosingRules)) return kLoaderExhausted;
  Set(state.errCounter, 0);
  Set(state.progress, 100);
  return kSuccess;
}

ResultCode SendUpdate(SharedState& state, Link& link) {
  link.SetTimeouts(TimeoutProfile::Standard);
  if (!ExchangeForAck(state, link, AsciiBytes(kUpdateCommand))) return kLoaderExhausted;
  // The loader now listens at 115200 baud 8N1; a USB link gets the settings too, unchecked.
  link.ConfigureLine(LineProfile::Transfer);
  Set(state.errCounter, 0);
  return kSuccess;
}

}  // namespace norvane
