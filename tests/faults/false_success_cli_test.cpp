// The command line and the simulated PLC as separate programs on a real pseudo-terminal, in
// real time, the PLC's line paced at its real rate: replies that once were credited to the
// wrong frame, so that the command line reported success over a PLC that had refused a block,
// an ERASE step, the erase's closing byte or the end of transfer.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/cli/program_runs.h"
#include "tests/support/scratch_folder.h"

namespace norvane::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

const std::string kSuccess = "Firmware update is SUCCESSFUL";

struct Case {
  std::string name;
  int imageLength;
  std::vector<std::string> faults;  // the simulated PLC's fault options
  bool refused;  // the PLC refuses a frame: the run must fail, or succeed verified
  // The PLC's line at its real rate. Unpaced, the simulated PLC answers each frame as soon as
  // it has it, so a reply may overtake an earlier frame's reply that is still held back.
  bool paced = true;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct Finished {
  ProcessResult cli;
  ProcessResult plc;
};

class FalseSuccessCli : public ::testing::TestWithParam<Case> {
 protected:
  test::ScratchFolder scratch_{"false-success"};

  std::string Path(const char* name) const { return scratch_.Path(name); }

  // One update of a TN5 by the command line, the simulated PLC playing `c`.
  Finished Update(const Case& c) {
    const std::string image = Path("image.bin");
    {
      std::ofstream out(image, std::ios::binary);
      for (int i = 0; i < c.imageLength; ++i) {
        out.put(static_cast<char>((i * 7 + i / 256) & 0xFF));
      }
    }
    std::vector<std::string> plcArgs{"--model", "TN5", "--expect-image", image, "--once"};
    if (c.paced) plcArgs.insert(plcArgs.begin(), "--pace");
    plcArgs.insert(plcArgs.end(), c.faults.begin(), c.faults.end());
    const auto plc = StartPlcsim(Path("plc"), plcArgs);
    EXPECT_TRUE(fs::exists(Path("plc")));
    Finished f;
    f.cli = RunCli({"--model", "TN5", "--port", Path("plc"), "--image", image, "--yes",
                    "--history-file", Path("history.jsonl")},
                   seconds(120));
    // With --once the PLC ends by itself after a completed update, which is long done when the
    // line has stayed quiet after it; otherwise it is stopped here.
    plc->Signal(SIGTERM);
    f.plc = plc->Finish(seconds(10));
    return f;
  }

 private:
};

// The PLC holds the image byte for byte and found nothing wrong in what the host sent.
void ExpectVerified(const Finished& f) {
  EXPECT_EQ(f.plc.exitStatus, 0) << f.plc.out << f.plc.err;
  EXPECT_NE(f.plc.out.find("received the image byte for byte"), std::string::npos)
      << f.plc.out << f.plc.err;
}

TEST_P(FalseSuccessCli, EndsSuccessfulOnlyWithTheWholeImageInThePlc) {
  const Case& c = GetParam();
  const Finished f = Update(c);
  const std::string last = LastLine(f.cli.out);
  if (!c.refused || last == kSuccess) {
    // Were a success reported over an incomplete flash, the simulated PLC would name what is
    // missing.
    EXPECT_EQ(f.cli.exitStatus, 0) << f.cli.out << f.cli.err;
    EXPECT_EQ(last, kSuccess) << f.cli.err;
    ExpectVerified(f);
    return;
  }
  static const std::set<std::string> kFailures = {"PLC DOES NOT respond to the erasing signal",
                                                  "PLC DOES NOT respond to the update signal",
                                                  "Firmware update is FAILED"};
  EXPECT_EQ(f.cli.exitStatus, 1) << f.cli.out << f.cli.err;
  EXPECT_TRUE(kFailures.count(last) == 1) << last << "\n" << f.cli.err;
}

INSTANTIATE_TEST_SUITE_P(
    Acknowledgements, FalseSuccessCli,
    ::testing::Values(
        // The reply to block 5 half a second after the time-out, and the last of 313 blocks
        // refused once: the late reply counts for block 5.
        Case{"LateBlockReplyThenTheLastBlockRefused",
             40000,
             {"--fault", "block:late=3500@5+1", "--nak", "312:1"},
             false},
        // A stray 0x06, then the real NAK of the first ERASE step 50 ms later, the PLC's line
        // unpaced: the later steps' ACKs overtake the NAK (once "SUCCESSFUL" over an erase
        // closed after 2 of its 3 steps).
        Case{"UnpacedEraseStepNakAfter50ms",
             4097,
             {"--fault", "loader-erase:wrong-ack=15@1", "--fault", "loader-erase:garbage=06@1",
              "--fault", "loader-erase:split=50@1"},
             true,
             false},
        // The same on the last of 33 blocks, its NAK 25 ms behind the stray 0x06.
        Case{"UnpacedLastBlockNakAfter25ms",
             4097,
             {"--fault", "block:garbage=06@33", "--fault", "block:split=25@33", "--nak", "32:1"},
             true,
             false}),
    [](const auto& param) { return param.param.name; });

// A stray 0x06 reaches the host ahead of the PLC's real reply, a NAK that follows `gap` ms
// later: on the first ERASE step, the erase's closing byte, the last of 33 blocks (4,097
// bytes) or the end of transfer. The PLC answers within 3000 ms, so every gap is in time.
std::vector<Case> StrayAckCases() {
  struct Frame {
    const char* name;
    std::vector<std::string> (*faults)(const std::string& gap);
  };
  // clang-format off
  const Frame frames[] = {
      {"EraseStep",
       [](const std::string& gap) {
         return std::vector<std::string>{"--fault", "loader-erase:wrong-ack=15@1", "--fault",
                                         "loader-erase:garbage=06@1", "--fault",
                                         "loader-erase:split=" + gap + "@1"};
       }},
      {"EraseClose",
       [](const std::string& gap) {
         return std::vector<std::string>{"--fault", "erase-close:wrong-ack=15@1", "--fault",
                                         "erase-close:garbage=06@1", "--fault",
                                         "erase-close:split=" + gap + "@1"};
       }},
      {"LastBlock",
       [](const std::string& gap) {
         return std::vector<std::string>{"--fault", "block:garbage=06@33", "--fault",
                                         "block:split=" + gap + "@33", "--nak", "32:1"};
       }},
      {"EndOfTransfer",
       [](const std::string& gap) {
         return std::vector<std::string>{"--fault", "end-of-transfer:wrong-ack=15@1", "--fault",
                                         "end-of-transfer:garbage=06@1", "--fault",
                                         "end-of-transfer:split=" + gap + "@1"};
       }},
  };
  // clang-format on
  std::vector<Case> cases;
  for (const Frame& frame : frames) {
    for (int gap : {0, 25, 50, 120, 400, 900, 2500}) {
      const std::string ms = std::to_string(gap);
      cases.push_back({std::string(frame.name) + "NakAfter" + ms + "ms", 4097, frame.faults(ms),
                       true});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(StrayAckAheadOfARefusal, FalseSuccessCli,
                         ::testing::ValuesIn(StrayAckCases()),
                         [](const auto& param) { return param.param.name; });

// The line goes away while the host waits for the quiet line after the last ACK: a line that
// is gone has not shown that no refusal is coming, so the update ends unconfirmed, never
// successful, whether the PLC holds the image whole or not. The erase cases are the stray 0x06
// ahead of a refused ERASE step, the refusal 400 or 2,900 ms behind it, with the PLC's end
// closing 140 ms after its last ACK (once "SUCCESSFUL" over an erase closed one step short):
// the refusal, one reply behind, now comes while "UPDATE"'s ACK waits for its quiet line, so
// those runs end there, before any block goes out, with "UPDATE"'s message.
class HangUpInTheLastCheck : public FalseSuccessCli {};

const std::string kUnconfirmed =
    "Firmware update is UNCONFIRMED: every block and the end of transfer were acknowledged, but "
    "the line went away before the last check ended, so a late refusal may have been missed. "
    "The image may be whole; run the update again to be sure.";

TEST_P(HangUpInTheLastCheck, EndsUnconfirmedAndRecordsIt) {
  const Finished f = Update(GetParam());
  // A refused ERASE step is found at "UPDATE"; the others reach the last check.
  const std::string last = GetParam().refused ? "PLC DOES NOT respond to the update signal"
                                              : kUnconfirmed;
  EXPECT_EQ(f.cli.exitStatus, 1) << f.cli.out << f.cli.err;
  EXPECT_EQ(LastLine(f.cli.out), last) << f.cli.err;
  std::ifstream history(Path("history.jsonl"));
  std::string record;
  ASSERT_TRUE(std::getline(history, record));
  EXPECT_NE(record.find("\"success\":false"), std::string::npos) << record;
  EXPECT_NE(record.find(last), std::string::npos) << record;
}

std::vector<Case> HangUpCases() {
  std::vector<Case> cases;
  for (int step : {1, 2, 3}) {
    for (int gap : {400, 2900}) {
      const std::string at = "@" + std::to_string(step);
      cases.push_back({"EraseStep" + std::to_string(step) + "RefusedAfter" + std::to_string(gap) +
                           "msThenClosed",
                       4096,
                       {"--fault", "loader-erase:stray=06/" + std::to_string(gap) + at, "--fault",
                        "loader-erase:wrong-ack=15" + at, "--fault",
                        "end-of-transfer:close-after=140"},
                       true,
                       false});
    }
  }
  // A stray 0x06 ahead of the last block's ordinary ACK: the host, one reply behind from then
  // on, takes that ACK for the end of transfer's, and the PLC's end closes instead of answering.
  cases.push_back({"LastBlockStrayAckThenClosedInPlaceOfTheLastReply",
                   4096,
                   {"--fault", "block:stray=06/400@32", "--fault", "end-of-transfer:late=700",
                    "--fault", "end-of-transfer:hang-up"},
                   false,
                   false});
  // Nothing wrong but the close: the image is whole, and still not confirmed.
  cases.push_back(
      {"WholeImageThenClosed", 4096, {"--fault", "end-of-transfer:close-after=140"}, false, true});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Closes, HangUpInTheLastCheck, ::testing::ValuesIn(HangUpCases()),
                         [](const auto& param) { return param.param.name; });

// A stray 0x06 ahead of the PLC's refusal of "UPDATE", `gap` ms behind it: the loader stays in
// its command mode, where it would take the blocks for commands and answer none. The ACK of
// "UPDATE" counts only over a quiet line, so the run ends in "UPDATE" with its own message, as
// the refusal arrives, and no block goes out (without the quiet line: 48 s, six silent block 1
// attempts, "Firmware update is FAILED").
class RefusedUpdateCli : public FalseSuccessCli {};

TEST_P(RefusedUpdateCli, EndsInUpdateBeforeAnyBlockGoesOut) {
  const Finished f = Update(GetParam());
  EXPECT_EQ(f.cli.exitStatus, 1) << f.cli.out << f.cli.err;
  EXPECT_EQ(LastLine(f.cli.out), "PLC DOES NOT respond to the update signal") << f.cli.err;
  EXPECT_NE((f.plc.out + f.plc.err).find(" and 0 block frames came"), std::string::npos)
      << f.plc.out << f.plc.err;
}

std::vector<Case> RefusedUpdateCases() {
  std::vector<Case> cases;
  for (const char* reply : {"15", "06"}) {  // a refusal, or a second ACK: one no frame was owed
    for (int gap : {0, 400, 2500}) {
      const std::string ms = std::to_string(gap);
      cases.push_back({std::string(reply == std::string("15") ? "Nak" : "SecondAck") + "After" +
                           ms + "ms",
                       4097,
                       {"--fault", "update:stray=06/" + ms, "--fault",
                        std::string("update:wrong-ack=") + reply},
                       true});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(StrayAckAheadOfUpdate, RefusedUpdateCli,
                         ::testing::ValuesIn(RefusedUpdateCases()),
                         [](const auto& param) { return param.param.name; });

}  // namespace
}  // namespace norvane::testing
