// The loader operations, in the order the bootloader-mode pass calls them, fed arbitrary reply
// streams: CheckID_B, read_fu_version_B, SendErase_B, SendUpdate. Each must stay within its
// time-outs and retry budget, return only 0 or 16, and report 0 only for a reply that earns it.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/firmware_image.h"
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

bool AckedReply(const ScriptedLink::Event* read, std::size_t length) {
  return read != nullptr && read->bytes.size() == length && read->bytes[0] == 0x06;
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
    watch.Check("CheckID_B", fz::ExchangeBudget(1));
    fz::Trace("CheckID_B %u", r);
    FUZZ_CHECK(r == 0 || r == 16, "CheckID_B returned %u", r);
    if (r == 0) {
      const auto* read = fz::LastRead(link, watch.FirstEvent());
      FUZZ_CHECK(AckedReply(read, 3), "CheckID_B accepted a reply without ACK");
      const auto got = static_cast<std::uint16_t>(read->bytes[1] << 8 | read->bytes[2]);
      FUZZ_CHECK(IdFits(session, got), "CheckID_B accepted ID %04X for code %04X", got,
                 state.selectedPLCID);
    } else {
      FUZZ_CHECK(norvane::Get(state.errCounter) == 6, "CheckID_B failed with errCounter %d",
                 norvane::Get(state.errCounter));
    }
  }
  {
    fz::OperationWatch watch(link);
    const std::uint8_t before = state.BT_fu_version;
    const ResultCode r = norvane::read_fu_version_B(state);
    watch.Check("read_fu_version_B", fz::ExchangeBudget(1));
    fz::Trace("read_fu_version_B %u", r);
    FUZZ_CHECK(r == 0 || r == 16, "read_fu_version_B returned %u", r);
    if (r == 0) {
      const auto* read = fz::LastRead(link, watch.FirstEvent());
      FUZZ_CHECK(AckedReply(read, 3), "read_fu_version_B accepted a reply without ACK");
      const auto expected =
          static_cast<std::uint8_t>((read->bytes[1] & 0x0F) << 4 | read->bytes[2] >> 4);
      FUZZ_CHECK(state.BT_fu_version == expected, "BT_fu_version %02X from bytes %02X %02X",
                 state.BT_fu_version, read->bytes[1], read->bytes[2]);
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
    watch.Check("SendErase_B", fz::ExchangeBudget(steps + 1));
    fz::Trace("SendErase_B %u", r);
    FUZZ_CHECK(r == 0 || r == 16, "SendErase_B returned %u", r);
    FUZZ_CHECK(norvane::Get(state.flashStatus) == norvane::kErasing, "the phase is not Erasing");
    const int progress = norvane::Get(state.progress);
    FUZZ_CHECK(progress >= 0 && progress <= 100, "erase progress %d", progress);
    if (r == 0) {
      const auto* write = fz::LastWrite(link, watch.FirstEvent());
      FUZZ_CHECK(write != nullptr && write->bytes == norvane::test::Bytes{0x04},
                 "SendErase_B succeeded without closing the erase");
      FUZZ_CHECK(AckedReply(fz::LastRead(link, watch.FirstEvent()), 1),
                 "SendErase_B succeeded without an ACK to the closing byte");
      FUZZ_CHECK(progress == 100, "a finished erase shows %d %%", progress);
    }
  }
  {
    fz::OperationWatch watch(link);
    const ResultCode r = norvane::SendUpdate(state, link);
    watch.Check("SendUpdate", fz::ExchangeBudget(1));
    fz::Trace("SendUpdate %u", r);
    FUZZ_CHECK(r == 0 || r == 16, "SendUpdate returned %u", r);
    bool switched = false;
    for (std::size_t i = watch.FirstEvent(); i < link.Events().size(); ++i) {
      const auto& e = link.Events()[i];
      if (e.kind == Kind::ConfigureLine) switched = e.line == norvane::LineProfile::Transfer;
    }
    FUZZ_CHECK(switched == (r == 0), "SendUpdate returned %u but %s the line", r,
               switched ? "switched" : "did not switch");
    if (r == 0) {
      FUZZ_CHECK(AckedReply(fz::LastRead(link, watch.FirstEvent()), 1),
                 "SendUpdate succeeded without an ACK");
    }
  }
  norvane::CloseFile(state);
  return 0;
}
