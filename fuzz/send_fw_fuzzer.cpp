// SendFW fed arbitrary reply streams. The harness rebuilds, from what was written and what came
// back, the frames the transfer credited (it went on to another frame after them), and holds
// the transfer to its promise: it goes on from a frame only after a clean ACK (one 0x06,
// nothing after it) that arrived after that very frame was written; a result of 0 only when
// exactly the image (filler after its end) went out in credited blocks numbered 1, 2, ... with
// their complements and CRCs, followed by a credited end of transfer; 22 only after a 0x16
// reply to a block; 16 otherwise, from an exhausted exchange or from bytes that no frame was
// owed; always within the retry budget. A success never took more reply bytes from the line
// than its frames were owed (one each): the PLC sends exactly one reply to each frame.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/firmware_image.h"
#include "fuzz/attempts.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_image.h"
#include "fuzz/fuzz_session.h"
#include "fuzz/operation_budget.h"
#include "protocol/block_transfer.h"

namespace {

using norvane::ResultCode;
using norvane::test::Bytes;
using norvane::test::ScriptedLink;
namespace fz = norvane::fuzz;

// CRC-16/XMODEM, bit by bit, as a second opinion on the table-driven one.
std::uint16_t BitwiseCrc(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0;
  for (std::uint8_t b : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (b << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  fz::FuzzSession session(input, input.ConsumeIntegralInRange<int>(0, norvane::kModelCount - 1));
  auto& state = session.state;
  auto& link = session.link();
  const auto length = input.ConsumeIntegralInRange<std::size_t>(0, fz::kLargestFuzzImage);
  const auto image = fz::FuzzImage(length);
  state.suppliedImage = image;
  FUZZ_CHECK(norvane::LoadFile(state), "the supplied image did not load");
  const bool sector4k = session.Selected(norvane::ModelGroup::Sector4kModels);
  const std::size_t sent = sector4k ? (length > 4096 ? length - 4096 : 0) : length;

  fz::OperationWatch watch(link);
  const ResultCode r = norvane::SendFW(state, link);
  // One exchange per block of at least 128 bytes, and one for the end of transfer.
  watch.Check("SendFW", fz::LoaderBudget(sent / 128 + 2));
  fz::Trace("%s, image of %zu bytes: SendFW %u", state.selectedPLC.c_str(), length, r);
  FUZZ_CHECK(r == 0 || r == 16 || r == 22, "SendFW returned %u", r);
  FUZZ_CHECK(norvane::Get(state.flashStatus) == norvane::kProgramming, "phase not Programming");

  // The frames the transfer credited: it went on to another frame after them (a repeat is the
  // same frame again), and the last one when it succeeded.
  const std::vector<fz::Attempt> attempts = fz::Attempts(link, watch.FirstEvent());
  const auto& events = link.Events();
  Bytes received;
  std::size_t blocks = 0;
  std::size_t blockLength = 0;
  bool endAcknowledged = false;
  for (std::size_t k = 0; k < attempts.size(); ++k) {
    const fz::Attempt& a = attempts[k];
    const Bytes& frame = events[a.writeEvent].bytes;
    const bool last = k + 1 == attempts.size();
    if (last ? r != 0 : events[attempts[k + 1].writeEvent].bytes == frame) continue;
    FUZZ_CHECK(!endAcknowledged, "SendFW wrote after the end of transfer was acknowledged");
    FUZZ_CHECK(fz::CleanAck(a, 1), "SendFW went on from a frame of %zu bytes without a clean ACK",
               frame.size());
    fz::CheckCreditedAfterWrite(link, a, "SendFW");
    if (frame == Bytes{0x04}) {
      endAcknowledged = true;
      continue;
    }
    FUZZ_CHECK(frame.size() == 133 || frame.size() == 261, "a frame of %zu bytes", frame.size());
    if (blockLength == 0) blockLength = frame.size() - 5;
    FUZZ_CHECK(frame.size() == blockLength + 5, "frames of two sizes in one transfer");
    const auto number = static_cast<std::uint8_t>(blocks + 1);
    FUZZ_CHECK(frame[0] == 0x02 && frame[1] == number && frame[2] == 0xFF - number,
               "block %zu framed as %02X %02X %02X", blocks, frame[0], frame[1], frame[2]);
    const std::span<const std::uint8_t> payload(frame.data() + 3, blockLength);
    const std::uint16_t crc = BitwiseCrc(payload);
    FUZZ_CHECK(frame[3 + blockLength] == crc >> 8 && frame[4 + blockLength] == (crc & 0xFF),
               "block %zu carries a wrong CRC", blocks);
    received.insert(received.end(), payload.begin(), payload.end());
    ++blocks;
  }

  // Every acknowledged block carried the next part of the image, filler only after its end.
  for (std::size_t i = 0; i < received.size(); ++i) {
    const std::uint8_t expected = i < sent ? image[i] : std::uint8_t{0x1A};
    FUZZ_CHECK(received[i] == expected, "image byte %zu arrived as %02X, not %02X", i, received[i],
               expected);
  }
  const fz::Ledger ledger = fz::LedgerOf(
      link, watch.FirstEvent(), [](const Bytes&) -> std::size_t { return 1; }, true);
  if (r == 0) {
    fz::CheckLedger(ledger, "SendFW");
    FUZZ_CHECK(endAcknowledged, "SendFW succeeded without an acknowledged end of transfer");
    FUZZ_CHECK(received.size() >= sent && received.size() - sent < (blockLength ? blockLength : 1),
               "SendFW succeeded after %zu of %zu image bytes", received.size(), sent);
    FUZZ_CHECK(norvane::Get(state.progress) == 100, "a finished transfer shows %d %%",
               norvane::Get(state.progress));
  } else if (r == 22) {
    FUZZ_CHECK(!attempts.empty() && !attempts.back().reply.empty() &&
                   attempts.back().reply[0] == 0x16,
               "SendFW reported a flash write error the loader did not send");
  } else {
    // Exhausted (6), or out of step at the first byte no frame was owed (1 to 6).
    const int errCounter = norvane::Get(state.errCounter);
    FUZZ_CHECK(errCounter >= 1 && errCounter <= 6, "SendFW gave up with errCounter %d", errCounter);
  }
  norvane::CloseFile(state);
  return 0;
}
