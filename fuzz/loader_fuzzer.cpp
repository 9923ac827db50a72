// The loader operations, in the order the bootloader-mode pass calls them, fed arbitrary reply
// streams: CheckID_B, read_fu_version_B, SendErase_B, SendUpdate. Each must stay within its
// time-outs and retry budget, return only 0 or 16, and report 0 only for a reply that earns it:
// whenever one succeeds, every reply byte it took as an acknowledgement arrived after the frame
// it was taken for was written, nothing followed it, and it took no more reply bytes from the
// line than its frames were owed. A failure comes from an exhausted exchange or from bytes that
// no frame was owed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/firmware_image.h"
#include "fuzz/attempts.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_image.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/operation_budget.h"
#include "protocol/loader.h"

namespace {

using norvane::ResultCode;
using norvane::test::ScriptedLink;
namespace fz = norvane::fuzz;
using Kind = ScriptedLink::Event::Kind;

// The ID a loader of the selected model may report, as the bootloader-mode pass relies on it.
bool IdFits(const fz::FuzzSession& session, std::uint16_t got) {
  const std::uint16_t code = session.state.selectedPLCID;
  if (session.Selected(norvane::ModelGroup::UsbModels)) return got == code;
  if (code == 0x000C) return got == 0x000C || got == 0x000D;
  return got == (code & 0x7FFF);
}

// The attempt a single-exchange operation ended on, which it must have credited: a clean ACK
// of `length` bytes that arrived after its own write.
const fz::Attempt& Credited(const ScriptedLink& link, const fz::OperationWatch& watch,
                            std::size_t length, const char* operation,
                            std::vector<fz::Attempt>& attempts) {
  attempts = fz::Attempts(link, watch.FirstEvent());
  FUZZ_CHECK(!attempts.empty(), "%s succeeded without writing", operation);
  const fz::Attempt& last = attempts.back();
  FUZZ_CHECK(fz::CleanAck(last, length), "%s accepted a reply without a clean ACK", operation);
  fz::CheckCreditedAfterWrite(link, last, operation);
  return last;
}

// The reply length a loader frame is owed: 3 for "ID" and "VERSION", 1 for the others.
std::size_t ReplyLength(const norvane::test::Bytes& frame) {
  return frame.size() == 2 || frame.size() == 7 ? 3 : 1;
}

// What an operation's end must show: a success within its ledger, a failure from an exhausted
// exchange (errCounter 6) or from bytes that no frame was owed.
void CheckEnd(fz::FuzzSession& session, const fz::OperationWatch& watch, ResultCode r,
              bool startsLedger, const char* operation) {
  const auto& link = session.link();
  const fz::Ledger ledger = fz::LedgerOf(link, watch.FirstEvent(), ReplyLength, !startsLedger);
  const int errCounter = norvane::Get(session.state.errCounter);
  if (r == 0) {
    fz::CheckLedger(ledger, operation);
  } else {
    // Exhausted (6), or out of step at the first byte no frame was owed (1 to 6).
    FUZZ_CHECK(errCounter >= 1 && errCounter <= 6, "%s failed with errCounter %d", operation,
               errCounter);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fz::FuzzSession session(input, input.ConsumeIntegralInRange<int>(0, norvane::kModelCount - 1));
  auto& state = session.state;
  auto& link = session.link();
  const auto length = input.ConsumeIntegralInRange<std::size_t>(0, fz::kLargestFuzzImage);
  state.suppliedImage = fz::FuzzImage(length);
  FUZZ_CHECK(norvane::LoadFile(state), "the supplied image did not load");
  fz::Trace("%s, image of %zu bytes", state.selectedPLC.c_str(), length);

  {
    fz::OperationWatch watch(link);
    const ResultCode r = norvane::CheckID_B(state, link);
    watch.Check("CheckID_B", fz::LoaderBudget(1));
    fz::Trace("CheckID_B %u", r);
    FUZZ_CHECK(r == 0 || r == 16, "CheckID_B returned %u", r);
    CheckEnd(session, watch, r, true, "CheckID_B");
    if (r == 0) {
      std::vector<fz::Attempt> attempts;
      const auto& reply = Credited(link, watch, 3, "CheckID_B", attempts).reply;
      const auto got = static_cast<std::uint16_t>(reply[1] << 8 | reply[2]);
      FUZZ_CHECK(IdFits(session, got), "CheckID_B accepted ID %04X for code %04X", got,
                 state.selectedPLCID);
    }
  }
  {
    fz::OperationWatch watch(link);
    const std::uint8_t before = state.BT_fu_version;
    const ResultCode r = norvane::read_fu_version_B(state);
    watch.Check("read_fu_version_B", fz::LoaderBudget(1));
    fz::Trace("read_fu_version_B %u", r);
    FUZZ_CHECK(r == 0 || r == 16, "read_fu_version_B returned %u", r);
    CheckEnd(session, watch, r, false, "read_fu_version_B");
    if (r == 0) {
      std::vector<fz::Attempt> attempts;
      const auto& reply = Credited(link, watch, 3, "read_fu_version_B", attempts).reply;
      const auto expected = static_cast<std::uint8_t>((reply[1] & 0x0F) << 4 | reply[2] >> 4);
      FUZZ_CHECK(state.BT_fu_version == expected, "BT_fu_version %02X from bytes %02X %02X",
                 state.BT_fu_version, reply[1], reply[2]);
    } else {
      FUZZ_CHECK(state.BT_fu_version == before, "a failed version read changed BT_fu_version");
    }
  }
  {
    fz::OperationWatch watch(link);
    const ResultCode r = norvane::SendErase_B(state, link);
    // No erase class needs more steps than an image of L bytes has 2 KiB pages, plus one; the
    // fixed class needs 4. The closing byte is one more exchange.
    const std::size_t steps = std::max<std::size_t>(4, length / 2048 + 1);
    watch.Check("SendErase_B", fz::LoaderBudget(steps + 1));
    fz::Trace("SendErase_B %u", r);
    FUZZ_CHECK(r == 0 || r == 16, "SendErase_B returned %u", r);
    CheckEnd(session, watch, r, false, "SendErase_B");
    FUZZ_CHECK(norvane::Get(state.flashStatus) == norvane::kErasing, "the phase is not Erasing");
    const int progress = norvane::Get(state.progress);
    FUZZ_CHECK(progress >= 0 && progress <= 100, "erase progress %d", progress);
    if (r == 0) {
      const auto* write = fz::LastWrite(link, watch.FirstEvent());
      FUZZ_CHECK(write != nullptr && write->bytes == norvane::test::Bytes{0x04},
                 "SendErase_B succeeded without closing the erase");
      std::vector<fz::Attempt> attempts;
      Credited(link, watch, 1, "SendErase_B", attempts);
      // "ERASE" carries no step number: every clean ACK of the erase counted for a step, and
      // each must have come after the step it counted for.
      for (const fz::Attempt& a : attempts) {
        if (fz::CleanAck(a, 1)) fz::CheckCreditedAfterWrite(link, a, "SendErase_B");
      }
      FUZZ_CHECK(progress == 100, "a finished erase shows %d %%", progress);
    }
  }
  {
    fz::OperationWatch watch(link);
    const ResultCode r = norvane::SendUpdate(state, link);
    // One read more: the quiet line after its ACK, before the line changes.
    fz::Budget budget = fz::LoaderBudget(1);
    budget.reads += 1;
    watch.Check("SendUpdate", budget);
    fz::Trace("SendUpdate %u", r);
    FUZZ_CHECK(r == 0 || r == 16, "SendUpdate returned %u", r);
    CheckEnd(session, watch, r, false, "SendUpdate");
    bool switched = false;
    for (std::size_t i = watch.FirstEvent(); i < link.Events().size(); ++i) {
      const auto& e = link.Events()[i];
      if (e.kind == Kind::ConfigureLine) switched = e.line == norvane::LineProfile::Transfer;
    }
    FUZZ_CHECK(switched == (r == 0), "SendUpdate returned %u but %s the line", r,
               switched ? "switched" : "did not switch");
    if (r == 0) {
      std::vector<fz::Attempt> attempts;
      Credited(link, watch, 1, "SendUpdate", attempts);
    }
  }
  norvane::CloseFile(state);
  return 0;
}
