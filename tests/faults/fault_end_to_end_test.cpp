// Faults end to end: the update worker with the real serial link over a real pseudo-terminal,
// the simulated PLC on its master side injecting the fault, and the message the operator sees
// at the end. Time-outs and waits are divided by kDivisor, so a 3000 ms read lasts 300 ms.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "sim/pty_server.h"
#include "tests/harness/pty_update.h"
#include "tests/support/recording_operator.h"
#include "tests/support/test_image.h"

namespace norvane::faults {
namespace {

using std::chrono::milliseconds;
namespace Fault = sim::Fault;
using sim::FaultRule;
using sim::Request;

constexpr unsigned kDivisor = 10;
constexpr milliseconds kScaledTimeout{3000 / kDivisor};  // the standard profile, scaled

// The tests' image (every byte value, the framing bytes 0x02, 0x04, 0x06, 0x16 and 0x1A
// included); 4,097 bytes give TN5 three erase steps and 33 blocks of 128 bytes, the last with
// one image byte.
std::vector<std::uint8_t> Image() { return testkit::TestImage(4097); }

using testing::Box;

struct Outcome {
  std::vector<Box> shown;
  int timerStops = 0;
  bool startEnabled = false;
  sim::SimReport report;
  soak::FalseSuccess falseSuccess = soak::FalseSuccess::None;  // of the last message shown
};

// One update of `model` through the port's symbolic link, the PLC configured with `faults`.
// `whileShown` runs while a message box is open, with the server at hand.
Outcome RunUpdate(const std::string& model, std::vector<FaultRule> faults,
                  const std::function<void(const Box&, sim::PtyServer&)>& whileShown = {},
                  std::vector<sim::BlockFault> blockFaults = {}, bool paced = false) {
  const std::vector<std::uint8_t> image = Image();
  SharedState state;
  testing::RecordingOperator window(state);
  soak::PtyUpdateSetup setup;
  setup.model = model;
  setup.plc.faults = std::move(faults);
  setup.plc.blockFaults = std::move(blockFaults);
  setup.plc.pace = paced;
  setup.image = image;
  setup.window = &window;
  setup.timeDivisor = kDivisor;
  setup.state = &state;
  setup.name = std::string("faults-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
  setup.started = [&](sim::PtyServer& plc) {
    if (whileShown) window.onBox = [&whileShown, &plc](const Box& box) { whileShown(box, plc); };
  };
  const soak::PtyUpdate run = soak::UpdateOverPty(setup);
  if (!run.started) {
    ADD_FAILURE() << run.error;
    return {};
  }
  const bool success = !window.boxes.empty() && window.boxes.back().kind == MessageKind::Success;
  return {window.boxes, window.timerStops, window.startEnabled.value_or(false), run.report,
          run.Verdict(success)};
}

struct FaultCase {
  const char* name;
  std::vector<FaultRule> faults;
  const char* message;  // the final message, the only box of a TN5 run
  bool succeeds;        // success box, the PLC holding the image byte for byte
  bool countsFailures;  // the run counted failed reads or writes on its way
  std::vector<sim::BlockFault> blockFaults = {};
  bool paced = false;  // the PLC's line at its real rate, so that a late reply lands mid-transfer
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultEndToEnd : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultEndToEnd, EndsWithTheMessageTheOperatorMustSee) {
  const FaultCase& c = GetParam();
  const Outcome outcome = RunUpdate("TN5", c.faults, {}, c.blockFaults, c.paced);

  ASSERT_EQ(outcome.shown.size(), 1u) << "one final message, and TN5 has no prompt";
  const Box& last = outcome.shown.back();
  EXPECT_EQ(last.text, c.message);
  EXPECT_EQ(last.caption, c.succeeds ? "INFORMATION" : "ERROR");
  EXPECT_EQ(last.icon, c.succeeds ? MessageIcon::Information : MessageIcon::Error);
  EXPECT_EQ(last.totalErrCounter > 0, c.countsFailures) << last.totalErrCounter << " failures";
  EXPECT_EQ(outcome.timerStops, 1);
  EXPECT_TRUE(outcome.startEnabled);
  // A failure may come after the PLC took the whole transfer: the host then found it had
  // gone on from a frame the PLC refused.
  if (c.succeeds) {
    EXPECT_TRUE(outcome.report.updateComplete);
  }
  EXPECT_EQ(outcome.falseSuccess, soak::FalseSuccess::None)
      << soak::FalseSuccessText(outcome.falseSuccess);
  if (c.succeeds) {
    EXPECT_EQ(outcome.report.image, Image());
    EXPECT_TRUE(outcome.report.violations.empty())
        << ::testing::PrintToString(outcome.report.violations);
  }
}

// Every reply of these requests, byte by byte with 3 ms between bytes (57 ms for a 19-byte
// reply), starting 20 ms after the request so that the host's read is already waiting.
std::vector<FaultRule> SplitReplies() {
  std::vector<FaultRule> rules;
  for (Request r : {Request::Handshake, Request::AppId, Request::AppErase, Request::LoaderId,
                    Request::LoaderVersion}) {
    rules.push_back(Fault::Split(r, milliseconds(3), 1, sim::kEveryOccurrence));
    rules.push_back(Fault::Late(r, milliseconds(20), 1, sim::kEveryOccurrence));
  }
  return rules;
}

// An acknowledgement is one unnumbered byte: each of these once made the host credit a byte to
// a frame it did not answer, and report success over a flash that missed a block or a step.
// TN5 with 4,097 bytes: three erase steps, 33 blocks; block index 32 is the last.
INSTANTIATE_TEST_SUITE_P(
    RepliesCreditedToTheirOwnFrames, FaultEndToEnd,
    ::testing::Values(
        // The reply to block 5 comes after the time-out, within the late-reply wait: it counts
        // for block 5, so no repeat goes out whose ACK would later stand in for the NAK of the
        // last block.
        FaultCase{"LateBlockReplyThenTheLastBlockRefused",
                  {Fault::Late(Request::Block, kScaledTimeout + kScaledTimeout / 6, 5)},
                  "Firmware update is SUCCESSFUL",
                  true,
                  true,
                  {{32, 1, false}},
                  true},
        // An erase step answered after the time-out: the late ACK counts for that step, and
        // no retry makes the PLC erase a step the host does not count.
        FaultCase{"EraseStepRepliesAfterTheTimeout",
                  {Fault::Late(Request::LoaderErase, kScaledTimeout + kScaledTimeout / 6, 2)},
                  "Firmware update is SUCCESSFUL",
                  true,
                  false},
        // The same for the erase's closing byte and the end of transfer.
        FaultCase{"EraseCloseRepliesAfterTheTimeout",
                  {Fault::Late(Request::EraseClose, kScaledTimeout + kScaledTimeout / 6, 1)},
                  "Firmware update is SUCCESSFUL",
                  true,
                  false},
        FaultCase{"EndOfTransferRepliesAfterTheTimeout",
                  {Fault::Late(Request::EndOfTransfer, kScaledTimeout + kScaledTimeout / 6, 1)},
                  "Firmware update is SUCCESSFUL",
                  true,
                  false}),
    [](const auto& param) { return std::string(param.param.name); });

// A stray byte on the line ahead of a real reply is taken for that frame's acknowledgement;
// the real reply behind it is then one that no frame was owed, and the run ends with the
// failure message of the step where that shows. Once the ACK of a refused last block or end
// of transfer stood in for the refusal; a retry after bytes right behind an ACK covered only
// those that came within 20 ms.
INSTANTIATE_TEST_SUITE_P(
    StrayBytesAheadOfTheReply, FaultEndToEnd,
    ::testing::Values(
        FaultCase{"StrayAckWithTheNakOfTheLastBlock",
                  {Fault::StrayAhead(Request::Block, 33, {0x06})},
                  "Firmware update is FAILED",
                  false,
                  true,
                  {{32, 1, false}}},
        FaultCase{"StrayAckBeforeTheNakOfTheLastBlock",
                  {Fault::StrayAhead(Request::Block, 33, {0x06}, kScaledTimeout / 2)},
                  "Firmware update is FAILED",
                  false,
                  true,
                  {{32, 1, false}}},
        FaultCase{"StrayAckBeforeTheNakOfTheEndOfTransfer",
                  {Fault::WrongAck(Request::EndOfTransfer, 0x15),
                   Fault::StrayAhead(Request::EndOfTransfer, 1, {0x06}, kScaledTimeout / 2)},
                  "Firmware update is FAILED",
                  false,
                  true},
        // The refusal of an ERASE step comes after the erase went on from a step the PLC did
        // not carry out: while the line is watched after the ACK of "UPDATE", which then
        // fails, before any block goes out.
        FaultCase{"StrayAckBeforeTheNakOfAnEraseStep",
                  {Fault::WrongAck(Request::LoaderErase, 0x15, 2),
                   Fault::StrayAhead(Request::LoaderErase, 2, {0x06}, kScaledTimeout / 2)},
                  "PLC DOES NOT respond to the update signal",
                  false,
                  true}),
    [](const auto& param) { return std::string(param.param.name); });

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultEndToEnd,
    ::testing::Values(
        // The PLC's end closed in the middle of the erase and of the transfer: the cable
        // pulled (the PLC is gone) or the PLC reset (it is there again at a new open, which
        // the run does not make). Reads and writes on the hung-up line fail at once.
        FaultCase{"CablePulledMidErase", {Fault::HangUp(Request::LoaderErase, 2, false)},
                  "PLC DOES NOT respond to the erasing signal", false, true},
        FaultCase{"PlcResetMidErase", {Fault::HangUp(Request::LoaderErase, 2, true)},
                  "PLC DOES NOT respond to the erasing signal", false, true},
        FaultCase{"CablePulledMidTransfer", {Fault::HangUp(Request::Block, 12, false)},
                  "Firmware update is FAILED", false, true},
        FaultCase{"PlcResetMidTransfer", {Fault::HangUp(Request::Block, 12, true)},
                  "Firmware update is FAILED", false, true},
        // Bytes that belong to no reply ahead of the handshake reply: the exchange fails on
        // them, tries again and the update goes through.
        FaultCase{"GarbageBetweenFrames", {Fault::Garbage(Request::Handshake)},
                  "Firmware update is SUCCESSFUL", true, true},
        FaultCase{"RepliesSplitIntoSingleBytes", SplitReplies(), "Firmware update is SUCCESSFUL",
                  true, false},
        // A third of the time-out late: still in time, nothing is counted as failed. Every
        // handshake and erase step, and of the blocks the first and the last (block replies
        // come one after another, so two show the fault as well as all 33 would).
        FaultCase{"RepliesLateWithinTheTimeout",
                  {Fault::Late(Request::Handshake, kScaledTimeout / 3, 1, sim::kEveryOccurrence),
                   Fault::Late(Request::LoaderErase, kScaledTimeout / 3, 1, sim::kEveryOccurrence),
                   Fault::Late(Request::Block, kScaledTimeout / 3, 1),
                   Fault::Late(Request::Block, kScaledTimeout / 3, 33)},
                  "Firmware update is SUCCESSFUL", true, false},
        // Later than the whole handshake exchange (six reads of the time-out): as if the PLC
        // had not answered at all.
        FaultCase{"HandshakeRepliesLateBeyondTheTimeout",
                  {Fault::Late(Request::Handshake, kScaledTimeout * 10, 1, sim::kEveryOccurrence)},
                  "NO RESPONSE @ State 1", false, true}),
    [](const auto& param) { return std::string(param.param.name); });
// clang-format on

// MR5-R-V2 enters its loader by a power cycle: the worker closes the port, prompts, and opens
// it again. Here the port is gone by then (the adapter unplugged during the prompt): the reopen
// fails, the next handshake has no line and the run ends as with a PLC that does not answer.
TEST(FaultEndToEndReopen, PortVanishingDuringThePromptEndsWithNoResponse) {
  const Outcome outcome = RunUpdate("MR5-R-V2", {}, [](const Box& shown, sim::PtyServer& plc) {
    if (shown.kind == MessageKind::Prompt) plc.Stop();  // removes the port's node with the PLC
  });

  ASSERT_EQ(outcome.shown.size(), 2u);
  EXPECT_EQ(outcome.shown[0].text, "Please POWER OFF=>ON the PLC, and then press OK to continue");
  EXPECT_EQ(outcome.shown[1].text, "NO RESPONSE @ State 1");
  EXPECT_EQ(outcome.shown[1].caption, "ERROR");
  EXPECT_EQ(outcome.timerStops, 1);
  EXPECT_TRUE(outcome.startEnabled);
  EXPECT_FALSE(outcome.report.updateComplete);
  EXPECT_EQ(outcome.report.counters.Of(Request::Block), 0);
}

}  // namespace
}  // namespace norvane::faults
