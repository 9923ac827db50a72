// The application-mode operations, in the order the worker calls them, fed arbitrary reply
// streams. Besides crashes and out-of-bounds accesses this catches a wait outside the
// time-outs, an operation beyond its retry budget, a result code outside its set, and any
// result that claims an accepted reply the PLC never sent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "fuzz/attempts.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/operation_budget.h"
#include "protocol/app_frames.h"
#include "protocol/app_mode.h"

namespace {

using norvane::ResultCode;
using norvane::test::Bytes;
using norvane::test::ScriptedLink;
namespace fz = norvane::fuzz;

// The decoded bytes of a reply read whole, when its digits are valid and sum to 0.
std::optional<Bytes> ValidReply(const ScriptedLink::Event* read, std::size_t length) {
  // A missing read, or one of another length, counts as no reply. Callers pass 15 or 19, so byte 0
  // exists and length - 3 cannot wrap.
  if (read == nullptr || read->bytes.size() != length) return std::nullopt;
  auto digit = [](std::uint8_t c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  Bytes decoded(1, read->bytes[0]);  // position 0 keeps the ":", byte k lands at k + 1
  std::uint8_t sum = 0;
  const std::size_t digits = length - 3;  // without ":" and CR LF
  // Pairs start at the odd positions: 19 characters hold 16 digits, read as pairs 1-2 to 15-16,
  // and give 8 bytes.
  for (std::size_t i = 1; i < 1 + digits; i += 2) {
    const int high = digit(read->bytes[i]);
    const int low = digit(read->bytes[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded.push_back(static_cast<std::uint8_t>(high * 16 + low));
    // The sum wraps at 256 and includes the check byte, which brings a good reply to 0: 00 64 01
    // 59 06 00 0D add up to D1, and the check byte 2F completes the wrap.
    sum = static_cast<std::uint8_t>(sum + decoded.back());
  }
  if (sum != 0) return std::nullopt;
  return decoded;
}

bool OneOf(ResultCode r, std::initializer_list<ResultCode> codes) {
  return std::find(codes.begin(), codes.end(), r) != codes.end();
}

// Holds errCounter to 0 through 6 after an operation, and to exactly 6 when the result shows a
// failure. Callers whose result cannot tell a failure pass false, which leaves only the range
// check.
void CheckCounter(const norvane::SharedState& state, const char* operation, bool exhausted) {
  const int err = norvane::Get(state.errCounter);
  FUZZ_CHECK(err >= 0 && err <= 6, "%s left errCounter at %d", operation, err);
  if (exhausted) FUZZ_CHECK(err == 6, "%s failed with errCounter %d, not 6", operation, err);
}

}  // namespace

// All operations run on one session, so errCounter and the link's record carry over from block to
// block, and the order of the blocks is part of what is tested.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fz::FuzzSession session(input, input.ConsumeIntegralInRange<int>(0, norvane::kModelCount - 1));
  auto& state = session.state;
  auto& link = session.link();
  const std::uint16_t id = state.selectedPLCID;

  {
    fz::OperationWatch watch(link);
    norvane::DummyComm(state, link);
    watch.Check("DummyComm", {norvane::TimeoutProfile::WakeUp, 5, 10});
  }
  {
    // The watch is made before the operation runs: FirstEvent bounds the search for its last read,
    // and without that bound a reply to an earlier operation could be credited to this one.
    fz::OperationWatch watch(link);
    const ResultCode r = norvane::ConfirmComm(state, link);
    watch.Check("ConfirmComm", fz::ExchangeBudget(1));
    fz::Trace("%s: ConfirmComm %u", state.selectedPLC.c_str(), r);
    FUZZ_CHECK(OneOf(r, {5, 6, 17, 18, 21, 22, 23, 24}), "ConfirmComm returned %u", r);
    CheckCounter(state, "ConfirmComm", r != 5 && r != 6);
    if (r == 5 || r == 6) {
      const auto reply = ValidReply(fz::LastRead(link, watch.FirstEvent()), 19);
      // Index 0 holds the colon and 1 to 4 the leading bytes, which puts the status at 5 and the
      // ID at 6 and 7, high byte first.
      FUZZ_CHECK(reply && (*reply)[5] == r, "ConfirmComm returned %u without such a reply", r);
      fz::CheckLastReplyAfterItsWrite(link, watch.FirstEvent(), "ConfirmComm");
    }
  }
  {
    fz::OperationWatch watch(link);
    const ResultCode r = norvane::CheckID_A(state, link);
    watch.Check("CheckID_A", fz::ExchangeBudget(1));
    fz::Trace("CheckID_A %u", r);
    FUZZ_CHECK(OneOf(r, {0, 18, 19, 21, 23, 24}), "CheckID_A returned %u", r);
    CheckCounter(state, "CheckID_A", r != 0);
    if (r == 0) {
      const auto reply = ValidReply(fz::LastRead(link, watch.FirstEvent()), 19);
      FUZZ_CHECK(reply && (*reply)[5] == 6, "CheckID_A accepted a reply that is not status 6");
      const auto got = static_cast<std::uint16_t>((*reply)[6] << 8 | (*reply)[7]);
      FUZZ_CHECK(got == id || (id == 0x000C && got == 0x000D),
                 "CheckID_A accepted ID %04X for a model of %04X", got, id);
      fz::CheckLastReplyAfterItsWrite(link, watch.FirstEvent(), "CheckID_A");
    }
  }
  for (auto [name, read] : {std::pair{"READ_D1386", &norvane::READ_D1386},
                            std::pair{"READ_D1001", &norvane::READ_D1001},
                            std::pair{"READ_D1148", &norvane::READ_D1148}}) {
    fz::OperationWatch watch(link);
    const std::uint16_t value = read(state, link);
    watch.Check(name, fz::ExchangeBudget(1));
    fz::Trace("%s %04X", name, value);
    CheckCounter(state, name, false);
    // A result of 0 is left unchecked: a register may really hold 0, so it does not show whether a
    // reply was accepted.
    if (value != 0) {
      // 15 characters are the colon, 12 digits and CR LF: 00 03 02, the value and the check byte.
      // For 1234, decoded bytes 4 and 5 are 12 and 34.
      const auto reply = ValidReply(fz::LastRead(link, watch.FirstEvent()), 15);
      FUZZ_CHECK(reply && ((*reply)[4] << 8 | (*reply)[5]) == value,
                 "%s returned %u without such a reply", name, value);
      fz::CheckLastReplyAfterItsWrite(link, watch.FirstEvent(), name);
    }
  }
  {
    fz::OperationWatch watch(link);
    const std::uint8_t version = norvane::read_fu_version_A(state);
    watch.Check("read_fu_version_A", fz::ExchangeBudget(1));
    fz::Trace("read_fu_version_A %02X", version);
    CheckCounter(state, "read_fu_version_A", false);
    if (version != 0) {
      const auto reply = ValidReply(fz::LastRead(link, watch.FirstEvent()), 19);
      FUZZ_CHECK(reply && (*reply)[5] == version, "read_fu_version_A returned %u unread", version);
      fz::CheckLastReplyAfterItsWrite(link, watch.FirstEvent(), "read_fu_version_A");
    }
  }
  {
    fz::OperationWatch watch(link);
    const ResultCode r = norvane::SendErase_A(state, link);
    watch.Check("SendErase_A", fz::ExchangeBudget(1, 1));
    fz::Trace("SendErase_A %u", r);
    FUZZ_CHECK(OneOf(r, {0, 19, 20, 21, 23, 24}), "SendErase_A returned %u", r);
    CheckCounter(state, "SendErase_A", r != 0);
    if (r == 0) {
      const auto* read = fz::LastRead(link, watch.FirstEvent());
      const auto* write = fz::LastWrite(link, watch.FirstEvent());
      // Events lie in one vector: a later event has the higher address.
      const bool silentPowerCycle = session.Selected(norvane::ModelGroup::PowerCycleModels) &&
                                    read != nullptr && read->bytes.size() < 19 && write < read;
      const auto reply = ValidReply(read, 19);
      // The accepted reply has to come first and the follow-up after it, as a write of 15
      // characters placed in full. A last write that lies before the read does not count.
      const bool handedOver = reply && (*reply)[5] == 6 && write != nullptr && write > read &&
                              write->count == write->bytes.size() && write->bytes.size() == 15;
      // Models of the PowerCycleModels group may also succeed when the last read, made after the
      // last write, brought fewer than 19 bytes; the others need the full hand-over.
      FUZZ_CHECK(silentPowerCycle || handedOver,
                 "SendErase_A succeeded without an accepted reply and its follow-up");
    }
  }
  return 0;
}
