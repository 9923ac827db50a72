#include "protocol/loader.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "core/model_catalogue.h"
#include "core/selected_model.h"
#include "protocol/ascii_bytes.h"
#include "protocol/loader_exchange.h"

namespace norvane {

namespace {

// Loader commands: bare ASCII, no framing, no terminator.
constexpr std::string_view kIdCommand = "ID";
constexpr std::string_view kVersionCommand = "VERSION";
constexpr std::string_view kEraseCommand = "ERASE";
constexpr std::string_view kUpdateCommand = "UPDATE";
constexpr std::array<std::uint8_t, 1> kEotCommand = {kEot};

// How many "ERASE" steps an image of L bytes needs, by the model's erase class. The classes
// counted in whole units take one step more even for an exact multiple.
std::uint32_t EraseSteps(const ModelFacts& model, std::uint32_t length) {
  switch (model.erase) {
    case EraseClass::Blocks128k: return length / 131072 + 1;
    case EraseClass::Blocks16k: return length / 16384 + 1;
    case EraseClass::Sectors4k: {
      // The reserved tail is never erased; a shorter image leaves nothing to erase.
      const std::uint32_t erased = length > model.reserve ? length - model.reserve : 0;
      return (erased + 4095) / 4096;
    }
    case EraseClass::Rounded2k: return length / 2048 + (length % 2048 != 0 ? 1 : 0);
    case EraseClass::Fixed4: return 4;
    case EraseClass::Blocks2k: return length / 2048 + 1;
  }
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
  // The first frame of the loader pass starts its reply ledger: what is waiting now is left
  // from the application-mode handshake, whose exchanges drop such bytes before every write.
  link.DiscardInput();
  const ModelFacts& model = SelectedFacts(state);
  auto judge = [&](std::span<std::uint8_t> r, std::size_t n) {
    if (!Acknowledged(r, n)) return Verdict::ReadFailure;
    const auto id = static_cast<std::uint16_t>(r[1] << 8 | r[2]);
    state.reported.loaderIdCode = id;  // a refused ID too: it names the loader that answered
    return IdMatches(model, IdMode::Loader, id) ? Verdict::Accept : Verdict::ReadFailure;
  };
  std::array<std::uint8_t, 3> reply{};
  if (Exchange(state, link, AsciiBytes(kIdCommand), reply, judge, kLoaderRules) !=
      ExchangeEnd::Accepted) {
    return kLoaderExhausted;
  }
  // A model with an alternate code keeps the read failures of this exchange in errCounter.
  if (!model.alternateId) Set(state.errCounter, 0);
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
  const ModelFacts& model = SelectedFacts(state);
  const std::uint32_t steps = EraseSteps(model, state.fileLength.load(std::memory_order_relaxed));
  // A 4 KiB-sector loader does not take a repeated step: the first failure ends the erase.
  const std::uint8_t stepLimit = InGroup(model, ModelGroup::Sector4kModels) ? 1
                                                                            : kExchangeFailureLimit;
  Set(state.flashStatus, kErasing);
  Set(state.progress, 0);
  const ExchangeRules stepRules{.failureLimit = stepLimit, .loader = true};
  for (std::uint32_t k = 0; k < steps; ++k) {
    if (!ExchangeForAck(state, link, AsciiBytes(kEraseCommand), stepRules)) {
      return kLoaderExhausted;
    }
    Set(state.errCounter, 0);
    Set(state.progress, static_cast<std::int32_t>(std::uint64_t{k} * 100 / steps));
  }
  // The closing byte has the full retry budget on every model.
  if (!ExchangeForAck(state, link, kEotCommand)) return kLoaderExhausted;
  Set(state.errCounter, 0);
  Set(state.progress, 100);
  return kSuccess;
}

ResultCode SendUpdate(SharedState& state, Link& link) {
  link.SetTimeouts(TimeoutProfile::Standard);
  if (!ExchangeForAck(state, link, AsciiBytes(kUpdateCommand))) return kLoaderExhausted;
  // The ACK changes the line: from it on the loader listens at 115200 baud 8N1 only, and
  // "UPDATE" cannot go out again. A stray byte taken for the ACK, with the loader's real reply
  // (a refusal) behind it, would leave the loader in its command mode, where it takes the blocks
  // for commands and answers none of them: the transfer would find that out only after six
  // silent attempts of a block. So the ACK counts only once the line has stayed quiet for as long
  // as the PLC may answer "UPDATE" (the standard read time-out); a byte in that time is one that
  // no frame was owed, and "UPDATE" fails at once, on the line it was sent on.
  if (WaitForQuietLine(state, link) != QuietLine::Kept) return kLoaderExhausted;
  // A USB link gets the settings too, unchecked.
  link.ConfigureLine(LineProfile::Transfer);
  Set(state.errCounter, 0);
  return kSuccess;
}

}  // namespace norvane
