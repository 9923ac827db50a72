// Every operation fed random reply streams: results stay within the operation's codes, the
// retry budget holds, and no call waits longer than its time-out.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/firmware_image.h"
#include "link/timeout_profiles.h"
#include "protocol/app_mode.h"
#include "protocol/block_transfer.h"
#include "protocol/loader.h"
#include "tests/protocol/protocol_fixture.h"

namespace norvane::test {
namespace {

using Kind = ScriptedLink::Event::Kind;
using std::chrono::milliseconds;

// Replies that come close to valid ones often enough to reach every branch.
// `good` is a reply the operation accepts, given at `goodPercent` of the writes.
ScriptedLink::Answer RandomAnswer(std::mt19937& rng, const Bytes& good, int goodPercent) {
  // Yields 0 to n-1, so n must be above zero. Each draw advances the run's one generator, which
  // makes the whole reply stream follow from the seed.
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  if (pick(100) < goodPercent) return Answer(good);
  auto byte = [&rng] { return static_cast<std::uint8_t>(rng()); };
  // The fourth status is a random byte, drawn on each call that gets this far, even when the case
  // chosen below has no use for it.
  const std::uint8_t statuses[] = {5, 6, 0x15, byte()};
  // Nine equally likely outcomes: 0 to 7 have cases of their own and 8 falls to the default.
  switch (pick(9)) {
    case 0: return ScriptedLink::Silence();
    case 1: return ScriptedLink::WriteFails(static_cast<std::size_t>(pick(4)));
    case 2:
      return Answer(Reply64(statuses[pick(4)], static_cast<std::uint8_t>(pick(4)),
                            static_cast<std::uint8_t>(pick(6))));
    case 3: {
      Bytes reply = Reply64(statuses[pick(4)], byte(), byte());
      // The new length is 0 to 18 of the 19 characters, so at least the closing LF is missing.
      reply.resize(static_cast<std::size_t>(pick(static_cast<int>(reply.size()))));
      return Answer(reply);
    }
    case 4: return Answer(Reply03(static_cast<std::uint16_t>(rng())));
    case 5: return Answer({0x06, byte(), byte()});
    case 6: return Answer({static_cast<std::uint8_t>(pick(2) ? 0x06 : 0x16)});
    case 7: {  // a reply split with a gap, possibly beyond the time-out
      Bytes reply = Reply64(6, 0, 0x0C);
      // The cut lies at 0 to 18, so the first part can be empty but the second cannot.
      const auto cut = static_cast<std::ptrdiff_t>(pick(static_cast<int>(reply.size())));
      return {ScriptedLink::kWholeWrite,
              {{milliseconds(pick(2000)), Bytes(reply.begin(), reply.begin() + cut)},
               {milliseconds(pick(7000)), Bytes(reply.begin() + cut, reply.end())}}};
    }
    default: {
      // The length is 0 to 39; at 0 the answer carries no bytes at all.
      Bytes noise(static_cast<std::size_t>(pick(40)));
      for (auto& b : noise) b = byte();
      return Answer(noise);
    }
  }
}

struct Operation {
  const char* name;
  const char* model;
  std::set<int> results;
  // Up to 11 writes for a step: three erase steps and the closing byte give 4 * 11 = 44.
  std::size_t maxWrites;
  Bytes good;
  // Long operations need a high share to get far: at 97, all 41 frames of a TN5 SendFW draw the
  // good reply first time in about 29 percent of runs.
  int goodPercent;
  std::function<int(SharedState&, Link&)> run;
};

TEST(RandomReplies, ResultsBudgetsAndWaitsStayInBounds) {
  // 5000 is 39 * 128 + 8, so the 40th block of a transfer holds only 8 image bytes. The vector
  // must outlive every run, as the state refers to its bytes.
  const Bytes image = [] {
    Bytes b(5000);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
  }();
  // clang-format off
  const Operation ops[] = {
      {"ConfirmComm", "TN5", {5, 6, 17, 18, 21, 22, 23, 24}, 11, Reply64(5), 10,
       [](SharedState& s, Link& l) { return int{ConfirmComm(s, l)}; }},
      {"CheckID_A", "MR5-R-V2", {0, 18, 19, 21, 23, 24}, 11, Reply64(6, 0, 0x0D), 10,
       [](SharedState& s, Link& l) { return int{CheckID_A(s, l)}; }},
      {"SendErase_A", "TN5", {0, 19, 20, 21, 23, 24}, 22, Reply64(6), 10,
       [](SharedState& s, Link& l) { return int{SendErase_A(s, l)}; }},
      {"SendErase_A", "KW5-MOB", {0, 19, 20, 21, 23, 24}, 22, Reply64(6), 10,
       [](SharedState& s, Link& l) { return int{SendErase_A(s, l)}; }},
      {"CheckID_B", "MR5-R-V2", {0, 16}, 11, {0x06, 0x00, 0x0C}, 15,
       [](SharedState& s, Link& l) { return int{CheckID_B(s, l)}; }},
      {"read_fu_version_B", "TN5", {0, 16}, 11, {0x06, 0x01, 0x23}, 15,
       [](SharedState& s, Link&) { return int{read_fu_version_B(s)}; }},
      // Three erase steps and the closing byte.
      {"SendErase_B", "TN5", {0, 16}, 4 * 11, {0x06}, 40,
       [](SharedState& s, Link& l) { return int{SendErase_B(s, l)}; }},
      {"SendErase_B", "BT600", {0, 16}, 11 + 1, {0x06}, 60,
       [](SharedState& s, Link& l) { return int{SendErase_B(s, l)}; }},
      {"SendUpdate", "HU", {0, 16}, 11, {0x06}, 15,
       [](SharedState& s, Link& l) { return int{SendUpdate(s, l)}; }},
      // 40 blocks of 128 bytes and the end of transfer.
      {"SendFW", "TN5", {0, 16, 22}, 41 * 11, {0x06}, 97,
       [](SharedState& s, Link& l) { return int{SendFW(s, l)}; }},
      {"SendFW", "BT600", {0, 16, 22}, 4 * 11, {0x06}, 60,
       [](SharedState& s, Link& l) { return int{SendFW(s, l)}; }},
  };
  // clang-format on
  for (const Operation& op : ops) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
      SCOPED_TRACE(::testing::Message() << op.name << ' ' << op.model << " seed " << seed);
      std::mt19937 rng(seed);
      Plc plc(op.model);
      plc.state.suppliedImage = std::span<const std::uint8_t>(image);
      // A failure here leaves the whole test, not just this seed.
      ASSERT_TRUE(LoadFile(plc.state));
      int lastProgress = 0;
      bool progressFell = false;
      plc.link->SetResponder([&](std::span<const std::uint8_t>) {
        const int p = Get(plc.state.progress);
        // The flag stays set once progress drops: samples 10, 20, 15, 30 set it at 15. Equal
        // samples are fine, and a change after the last write goes unseen.
        progressFell |= p < lastProgress;
        lastProgress = p;
        return RandomAnswer(rng, op.good, op.goodPercent);
      });
      const int result = op.run(plc.state, *plc.link);
      EXPECT_TRUE(op.results.count(result)) << "result " << result;
      EXPECT_LE(plc.link->CountOf(Kind::Write), op.maxWrites);
      // No wait longer than the longest profile: the loader's wait for a late reply.
      EXPECT_LE(plc.link->LongestWait(), TimeoutsOf(TimeoutProfile::LateReply).readTotal);
      EXPECT_GE(Get(plc.state.errCounter), 0);
      EXPECT_LE(Get(plc.state.errCounter), 6);
      EXPECT_FALSE(progressFell);
      // The subtraction needs fin to point into this same vector. It may lie at most 5000 bytes
      // in, or 5000 - 4096 = 904 for BT600. The std::string makes the comparison one of text, not
      // of pointers.
      EXPECT_LE(plc.state.fin - image.data(), 5000 - (op.model == std::string("BT600") ? 4096 : 0));
    }
  }
}

}  // namespace
}  // namespace norvane::test
