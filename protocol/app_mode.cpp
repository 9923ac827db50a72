#include "protocol/app_mode.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "core/model_catalogue.h"
#include "core/selected_model.h"
#include "protocol/app_failure_code.h"
#include "protocol/app_frames.h"
#include "protocol/ascii_bytes.h"
#include "protocol/exchange.h"
#include "protocol/lrc.h"

namespace norvane {

namespace {

// Positions in the reply buffer, position 0 being the ":". Decoded byte k lands at k + 1.
constexpr std::size_t kStatusPos = 5;  // function 0x64 replies
constexpr std::size_t kData1Pos = 6;
constexpr std::size_t kData2Pos = 7;
constexpr std::size_t kValueHighPos = 4;  // function 0x03 replies
constexpr std::size_t kValueLowPos = 5;

constexpr std::uint8_t kAccepted = 6;  // status of an accepted "ID" or "ERASE"
constexpr int kWakeUpRounds = 5;

using Reply64 = std::array<std::uint8_t, kFunction64ReplyLength>;
using Reply03 = std::array<std::uint8_t, kFunction03ReplyLength>;

const TargetFrames& FramesFor(const SharedState& state) {
  return SelectedIn(state, ModelGroup::AioModels) ? kTarget5BFrames : kTarget59Frames;
}

// The application line profile goes on serial links only; a USB link gets no line settings.
void ApplyApplicationLine(const SharedState& state, Link& link) {
  if (!SelectedIn(state, ModelGroup::UsbModels)) link.ConfigureLine(LineProfile::Application);
}

// A reply counts only at its full length with a valid LRC; the digits after the ":" are then
// decoded in place. A short reply is left as it arrived.
bool DecodeReply(std::span<std::uint8_t> reply, std::size_t countRead) {
  if (countRead != reply.size()) return false;
  const auto digits = static_cast<std::uint8_t>(reply.size() - 3);  // without ":" and CR LF
  return CheckLRC(reinterpret_cast<char*>(reply.data() + 1), digits) == 0;
}

Verdict AcceptDecoded(std::span<std::uint8_t> reply, std::size_t countRead) {
  return DecodeReply(reply, countRead) ? Verdict::Accept : Verdict::ReadFailure;
}

std::uint16_t ReadRegister(SharedState& state, Link& link, std::string_view frame) {
  link.SetTimeouts(TimeoutProfile::Standard);
  Reply03 reply{};
  if (Exchange(state, link, AsciiBytes(frame), reply, AcceptDecoded) != ExchangeEnd::Accepted) {
    return 0;
  }
  return static_cast<std::uint16_t>(reply[kValueHighPos] << 8 | reply[kValueLowPos]);
}

}  // namespace

void DummyComm(SharedState& state, Link& link) {
  ApplyApplicationLine(state, link);
  link.SetTimeouts(TimeoutProfile::WakeUp);
  std::array<std::uint8_t, kWakeUpReadLength> scratch{};
  for (int i = 0; i < kWakeUpRounds; ++i) {
    link.Write(AsciiBytes(kWakeUpFrame));
    link.Read(scratch);
  }
  for (int i = 0; i < kWakeUpRounds; ++i) link.Read(scratch);
}

ResultCode ConfirmComm(SharedState& state, Link& link) {
  ApplyApplicationLine(state, link);
  link.SetTimeouts(TimeoutProfile::Standard);
  Reply64 reply{};
  auto judge = [&state](std::span<std::uint8_t> r, std::size_t n) {
    state.reported.handshakeBytes += n;
    if (!DecodeReply(r, n)) return Verdict::ReadFailure;
    const std::uint8_t status = r[kStatusPos];
    return (status == ApplicationMode || status == BootloaderMode) ? Verdict::Accept
                                                                   : Verdict::ReadFailure;
  };
  if (Exchange(state, link, AsciiBytes(FramesFor(state).handshake), reply, judge) ==
      ExchangeEnd::Accepted) {
    Set(state.errCounter, 0);
    return reply[kStatusPos];
  }
  return ExhaustedResult(reply, AppExchange::ConfirmComm);
}

ResultCode CheckID_A(SharedState& state, Link& link) {
  link.SetTimeouts(TimeoutProfile::Standard);
  const ModelFacts& model = SelectedFacts(state);
  Reply64 reply{};
  auto judge = [&model, &state](std::span<std::uint8_t> r, std::size_t n) {
    if (!DecodeReply(r, n) || r[kStatusPos] != kAccepted) return Verdict::ReadFailure;
    const auto id = static_cast<std::uint16_t>(r[kData1Pos] << 8 | r[kData2Pos]);
    state.reported.idCode = id;  // a refused ID too: it names the model that is connected
    return IdMatches(model, IdMode::Application, id) ? Verdict::Accept : Verdict::ReadFailure;
  };
  if (Exchange(state, link, AsciiBytes(FramesFor(state).checkId), reply, judge) ==
      ExchangeEnd::Accepted) {
    return kSuccess;  // errCounter keeps the read failures before the accepted reply
  }
  return ExhaustedResult(reply, AppExchange::CheckID_A);
}

std::uint16_t READ_D1386(SharedState& state, Link& link) {
  return ReadRegister(state, link, kReadD1386Frame);
}

std::uint16_t READ_D1001(SharedState& state, Link& link) {
  return ReadRegister(state, link, kReadD1001Frame);
}

std::uint16_t READ_D1148(SharedState& state, Link& link) {
  return ReadRegister(state, link, kReadD1148Frame);
}

std::uint8_t read_fu_version_A(SharedState& state) {
  if (!state.hSerial) return 0;  // no link: the same as no reply
  Link& link = *state.hSerial;
  link.SetTimeouts(TimeoutProfile::Standard);
  Reply64 reply{};
  if (Exchange(state, link, AsciiBytes(kFuVersionFrame), reply, AcceptDecoded) !=
      ExchangeEnd::Accepted) {
    return 0;
  }
  return reply[kStatusPos];
}

ResultCode SendErase_A(SharedState& state, Link& link) {
  link.SetTimeouts(TimeoutProfile::Standard);
  const TargetFrames& frames = FramesFor(state);
  // These PLCs may drop the line at once to enter their loader, so silence means accepted.
  const bool silenceAccepted = SelectedIn(state, ModelGroup::PowerCycleModels);
  Reply64 reply{};
  auto judge = [&](std::span<std::uint8_t> r, std::size_t n) {
    if (n != r.size()) return silenceAccepted ? Verdict::Stop : Verdict::ReadFailure;
    if (!DecodeReply(r, n) || r[kStatusPos] != kAccepted) return Verdict::ReadFailure;
    Set(state.errCounter, 0);
    // The follow-up hands over to the loader; nothing answers it.
    const auto followUp = AsciiBytes(frames.eraseFollowUp);
    return link.Write(followUp) == followUp.size() ? Verdict::Accept : Verdict::WriteFailure;
  };
  switch (Exchange(state, link, AsciiBytes(frames.erase), reply, judge)) {
    case ExchangeEnd::Accepted: return kSuccess;
    case ExchangeEnd::Stopped: Set(state.errCounter, 0); return kSuccess;
    case ExchangeEnd::Exhausted:
    case ExchangeEnd::OutOfStep: break;  // the latter only under the loader's ledger
  }
  return ExhaustedResult(reply, AppExchange::SendErase_A);
}

}  // namespace norvane
