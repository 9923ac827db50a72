// The loader pass as the bootloader-mode pass runs it (loader ID, erase, UPDATE, transfer), on
// a scripted loader in virtual time whose replies need not come in the order of the frames:
// a stray byte taken for one frame's acknowledgement must never let the pass end in success
// over a frame the loader refused, however late the real reply comes within the PLC's 3000 ms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/firmware_image.h"
#include "protocol/block_transfer.h"
#include "protocol/exchange.h"
#include "protocol/loader.h"
#include "tests/protocol/protocol_fixture.h"

namespace norvane::test {
namespace {

using std::chrono::milliseconds;

constexpr std::uint8_t kAckByte = 0x06;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint8_t kEotByte = 0x04;

// `first` at once, `second` a gap later.
ScriptedLink::Answer TwoParts(Bytes first, milliseconds gap, Bytes second) {
  return {ScriptedLink::kWholeWrite,
          {{milliseconds(0), std::move(first)}, {gap, std::move(second)}}};
}

// The loader pass of a TN5 (no version read) with a 4,097-byte image: three ERASE steps, the
// closing byte, UPDATE, 33 blocks and the end of transfer. The loader answers every frame with
// its ACK (the ID with its code), except the frame under test.
enum class Frame { EraseStep, EraseClose, LastBlock, EndOfTransfer };

struct LoaderPass : Plc {
  explicit LoaderPass(std::size_t length = 4097) : Plc("TN5"), image(length, 0x5A) {
    state.suppliedImage = std::span<const std::uint8_t>(image);
    EXPECT_TRUE(LoadFile(state));
  }

  // Answers `target` the first time it is written with `answer`, every other frame with ACK.
  void Answering(Frame target, ScriptedLink::Answer answer) {
    link->SetResponder([this, target, answer](std::span<const std::uint8_t> w) {
      const Bytes frame(w.begin(), w.end());
      if (frame == ToBytes("ID")) return Answer({kAckByte, 0x00, 0x0E});
      bool hit = false;
      if (frame == ToBytes("ERASE")) hit = target == Frame::EraseStep && ++erases == 1;
      if (frame == Bytes{kEotByte}) {
        hit = ++eots == 1 ? target == Frame::EraseClose : target == Frame::EndOfTransfer && !done;
        if (eots > 1 && target == Frame::EndOfTransfer) done = true;
      }
      if (frame.size() == 133 && frame[1] == 33) {
        hit = target == Frame::LastBlock && !done;
        if (target == Frame::LastBlock) done = true;
      }
      return hit ? answer : Answer({kAckByte});
    });
  }

  // The operations in the order of the bootloader-mode pass, and its quiet line after the
  // last ACK: the name of the step that failed, or "" when all succeeded.
  std::string Run() {
    if (CheckID_B(state, *link) != 0) return "CheckID_B";
    if (SendErase_B(state, *link) != 0) return "SendErase_B";
    if (SendUpdate(state, *link) != 0) return "SendUpdate";
    if (SendFW(state, *link) != 0) return "SendFW";
    if (WaitForQuietLine(state, *link) != QuietLine::Kept) return "quiet line";
    return "";
  }

  Bytes image;
  int erases = 0;
  int eots = 0;
  bool done = false;
};

// A stray 0x06 reaches the host ahead of the real reply, a NAK: the PLC refused the frame. The
// pass must not end in success, however long the NAK takes within the PLC's 3000 ms.
TEST(LoaderPassLedger, AStrayAckAheadOfARefusalNeverEndsInSuccess) {
  for (Frame frame :
       {Frame::EraseStep, Frame::EraseClose, Frame::LastBlock, Frame::EndOfTransfer}) {
    for (int gap : {0, 1, 25, 120, 400, 900, 2500, 2999}) {
      SCOPED_TRACE(::testing::Message() << "frame " << static_cast<int>(frame) << ", NAK " << gap
                                        << " ms behind the stray ACK");
      LoaderPass pass;
      pass.Answering(frame, TwoParts({kAckByte}, milliseconds(gap), {kNak}));
      EXPECT_NE(pass.Run(), "");
      EXPECT_GE(Get(pass.state.totalErrCounter), 1);
    }
  }
}

// Without a stray byte the same pass succeeds, and the line is watched for the PLC's 3000 ms
// after the last ACK; a byte in that time is one no frame was owed.
TEST(LoaderPassLedger, TheLastAckIsFollowedByAQuietLine) {
  {
    LoaderPass pass;
    pass.Answering(Frame::EndOfTransfer, Answer({kAckByte}));
    EXPECT_EQ(pass.Run(), "");
    // 3000 ms after the ACK of "UPDATE", 3000 ms after the last one.
    EXPECT_EQ(pass.link->Now(), milliseconds(6000));
    EXPECT_EQ(Get(pass.state.progress), 100);
    EXPECT_EQ(Get(pass.state.totalErrCounter), 0);
  }
  for (int after : {2999, 3001}) {
    SCOPED_TRACE(after);
    LoaderPass pass;
    pass.Answering(Frame::EndOfTransfer, TwoParts({kAckByte}, milliseconds(after), {kAckByte}));
    EXPECT_EQ(pass.Run(), after < 3000 ? "quiet line" : "");
  }
}

// After "UPDATE" is acknowledged the loader listens at the transfer line only, so "UPDATE"
// cannot go out again, and a refusal behind a stray ACK would leave the loader in its command
// mode, taking the blocks for commands. The ACK counts once the line has stayed quiet for the
// PLC's 3000 ms; a byte in that time (the refusal, a second ACK, anything) ends the pass in
// "UPDATE", at the moment it arrives, on the line "UPDATE" went out on and before any block.
TEST(LoaderPassLedger, UpdateCountsItsAckOnlyOverAQuietLine) {
  const struct {
    int gap;  // behind the stray ACK
    Bytes real;
  } cases[] = {{0, {kNak}},    {1, {kNak}},    {25, {kNak}},      {400, {kNak}}, {900, {kNak}},
               {2500, {kNak}}, {2999, {kNak}}, {400, {kAckByte}}, {0, {0xFF}},   {2999, {0x16}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "reply " << int{c.real[0]} << " " << c.gap << " ms behind the stray ACK");
    LoaderPass pass;
    int updates = 0;
    pass.link->SetResponder([&](std::span<const std::uint8_t> w) {
      const Bytes frame(w.begin(), w.end());
      if (frame == ToBytes("ID")) return Answer({kAckByte, 0x00, 0x0E});
      if (frame != ToBytes("UPDATE")) return Answer({kAckByte});
      ++updates;
      return TwoParts({kAckByte}, milliseconds(c.gap), c.real);
    });
    EXPECT_EQ(pass.Run(), "SendUpdate");
    EXPECT_EQ(updates, 1);
    EXPECT_NE(pass.link->Line(), LineProfile::Transfer) << "the line was switched";
    EXPECT_EQ(pass.link->Writes().back(), ToBytes("UPDATE")) << "no block went out";
    EXPECT_EQ(pass.link->Now(), milliseconds(c.gap));
    EXPECT_EQ(Get(pass.state.errCounter), 1);
  }
  // The real ACK alone: the line is switched once the 3000 ms have passed quietly.
  LoaderPass pass;
  pass.Answering(Frame::EndOfTransfer, Answer({kAckByte}));
  ASSERT_EQ(CheckID_B(pass.state, *pass.link), 0);
  ASSERT_EQ(SendErase_B(pass.state, *pass.link), 0);
  EXPECT_EQ(SendUpdate(pass.state, *pass.link), 0);
  EXPECT_EQ(pass.link->Now(), milliseconds(3000));
  EXPECT_EQ(pass.link->Line(), LineProfile::Transfer);
  EXPECT_EQ(Get(pass.state.totalErrCounter), 0);
}

}  // namespace
}  // namespace norvane::test
