// SendFW: block framing, numbering, filler, replies and progress, on a scripted link.
#include "protocol/block_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/firmware_image.h"
#include "tests/protocol/protocol_fixture.h"

namespace norvane::test {
namespace {

using Kind = ScriptedLink::Event::Kind;
using std::chrono::milliseconds;

const Bytes kAck = {0x06};
const Bytes kEot = {0x04};

// An image with every byte value, the control bytes of the protocol included.
Bytes MakeImage(std::size_t length) {
  Bytes image(length);
  for (std::size_t i = 0; i < length; ++i) {
    image[i] = static_cast<std::uint8_t>(i * 31 + (i >> 8) * 7 + (i >> 16));
  }
  return image;
}

// A model with an image loaded as the worker loads it.
struct Transfer : Plc {
  Transfer(const char* model, std::size_t length) : Plc(model), image(MakeImage(length)) {
    state.suppliedImage = std::span<const std::uint8_t>(image);
    EXPECT_TRUE(LoadFile(state));
  }
  Bytes image;
};

std::uint16_t FrameCrc(const Bytes& frame) {
  return static_cast<std::uint16_t>(frame[frame.size() - 2] << 8 | frame[frame.size() - 1]);
}

TEST(SendFW, FramesCarryTheImageInNumberedBlocksWithFillerAndCrc) {
  struct Case {
    const char* model;
    std::uint32_t length;
    std::size_t frames;
    std::size_t blockSize;
    std::size_t lastImageBytes;  // in the last block, before the filler
  } cases[] = {
      {"BT600", 2076672, 8096, 256, 256},  // last 4096 bytes never sent
      {"BT600", 2076671, 8096, 256, 255},
      {"BT600", 2072577, 8081, 256, 1},
      {"TN5", 4097, 33, 128, 1},
      {"HU46", 1000, 8, 128, 104},         // a USB model with small blocks
      {"40KW5-AIO", 12288, 48, 256, 256},  // a COM-port model with large blocks
      {"HU", 300, 2, 256, 44},
      {"BT600-AIO", 256, 1, 256, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.model << " L=" << c.length);
    Transfer t(c.model, c.length);
    t.link->SetResponder([](std::span<const std::uint8_t>) { return Answer(kAck); });
    EXPECT_EQ(SendFW(t.state, *t.link), 0);

    const auto writes = t.link->Writes();
    ASSERT_EQ(writes.size(), c.frames + 1);
    EXPECT_EQ(writes.back(), kEot);
    const std::size_t sent = (c.frames - 1) * c.blockSize + c.lastImageBytes;
    Bytes received;
    for (std::size_t i = 0; i < c.frames; ++i) {
      const Bytes& frame = writes[i];
      ASSERT_EQ(frame.size(), c.blockSize + 5) << "frame " << i;
      ASSERT_EQ(frame[0], 0x02) << "frame " << i;
      ASSERT_EQ(frame[1], static_cast<std::uint8_t>(i + 1)) << "frame " << i;
      ASSERT_EQ(frame[2], static_cast<std::uint8_t>(0xFF - frame[1])) << "frame " << i;
      ASSERT_EQ(FrameCrc(frame), CRC(frame.data() + 3, c.blockSize)) << "frame " << i;
      received.insert(received.end(), frame.begin() + 3, frame.end() - 2);
    }
    // The image up to S, then 0x1A to the end of the last block.
    Bytes expected(t.image.begin(), t.image.begin() + static_cast<std::ptrdiff_t>(sent));
    expected.resize(c.frames * c.blockSize, 0x1A);
    EXPECT_TRUE(received == expected);
    EXPECT_EQ(static_cast<std::size_t>(t.state.fin - t.image.data()), sent);  // cursor moved by S
    EXPECT_EQ(Get(t.state.progress), 100);
    EXPECT_EQ(Get(t.state.flashStatus), kProgramming);
    EXPECT_EQ(t.link->Events().front().timeouts, TimeoutProfile::Standard);
  }
}

TEST(SendFW, BlockNumberWrapsAfter255) {
  Transfer t("BT600", 2076672);
  t.link->SetResponder([](std::span<const std::uint8_t>) { return Answer(kAck); });
  ASSERT_EQ(SendFW(t.state, *t.link), 0);
  const auto writes = t.link->Writes();
  struct Expect {
    std::size_t frame;  // 1-based
    std::uint8_t number, complement;
  } expects[] = {
      {1, 1, 0xFE}, {255, 255, 0x00}, {256, 0, 0xFF}, {257, 1, 0xFE}, {8096, 0xA0, 0x5F}};
  for (const auto& e : expects) {
    EXPECT_EQ(writes[e.frame - 1][1], e.number) << e.frame;
    EXPECT_EQ(writes[e.frame - 1][2], e.complement) << e.frame;
  }
}

TEST(SendFW, NothingToSendGoesStraightToTheEndOfTransfer) {
  // An empty image, a 4 KiB-sector image of just its reserved tail, and one shorter than that.
  for (const auto& [model, length] : {std::pair{"TN5", 0u}, {"BT600", 4096u}, {"BT700", 100u}}) {
    SCOPED_TRACE(::testing::Message() << model << " L=" << length);
    Transfer t(model, length);
    t.link->Then(Answer(kAck));
    EXPECT_EQ(SendFW(t.state, *t.link), 0);
    EXPECT_EQ(t.link->Writes(), std::vector<Bytes>{kEot});
    EXPECT_EQ(t.state.fin, t.image.data());
  }
}

TEST(SendFW, UnacknowledgedBlockIsRepeatedIdenticallyUpToSixTimes) {
  for (int naks : {5, 6}) {
    SCOPED_TRACE(::testing::Message() << naks << " NAKs");
    Transfer t("TN5", 256);  // two blocks
    t.link->Then(Answer(kAck)).Then(static_cast<std::size_t>(naks), Answer({0x15}));
    t.link->SetResponder([](std::span<const std::uint8_t>) { return Answer(kAck); });
    EXPECT_EQ(SendFW(t.state, *t.link), naks == 6 ? 16 : 0);
    const auto writes = t.link->Writes();
    const std::size_t secondBlockWrites = std::min(naks + 1, 6);
    ASSERT_GE(writes.size(), 1 + secondBlockWrites);
    for (std::size_t i = 1; i <= secondBlockWrites; ++i) EXPECT_EQ(writes[i], writes[1]);
    EXPECT_EQ(writes[1][1], 2);
    EXPECT_EQ(writes.size(), naks == 6 ? 7u : 8u);  // then the EOT, or nothing more
    EXPECT_EQ(Get(t.state.totalErrCounter), naks);
    EXPECT_EQ(Get(t.state.errCounter), naks == 6 ? 6 : 0);
  }
}

TEST(SendFW, ShortWriteOrMissingReplyRepeatsTheFrame) {
  Transfer t("HU", 256);
  t.link->Then(ScriptedLink::WriteFails(200)).Then(ScriptedLink::Silence()).Then(Answer(kAck));
  t.link->Then(Answer(kAck));
  EXPECT_EQ(SendFW(t.state, *t.link), 0);
  const auto writes = t.link->Writes();
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_TRUE(writes[0] == writes[1] && writes[1] == writes[2]);
  EXPECT_EQ(Get(t.state.totalErrCounter), 2);
  // The short write's time-out, the read's time-out and the late-reply wait.
  EXPECT_EQ(t.link->Now(), milliseconds(3000 + 3000 + 7000));
}

TEST(SendFW, FlashWriteErrorEndsTheTransferAtOnce) {
  Transfer t("TN5", 384);
  t.link->Then(Answer(kAck)).Then(Answer({0x16}));
  EXPECT_EQ(SendFW(t.state, *t.link), 22);
  EXPECT_EQ(t.link->CountOf(Kind::Write), 2u);  // no repeat, no EOT
  EXPECT_EQ(Get(t.state.errCounter), 0);
  EXPECT_EQ(Get(t.state.totalErrCounter), 0);
  EXPECT_EQ(Get(t.state.flashStatus), kProgramming);
  EXPECT_EQ(Get(t.state.progress), 25);
}

TEST(SendFW, EndOfTransferAcceptsOnlyAnAck) {
  Transfer t("TN5", 128);
  t.link->Then(Answer(kAck)).Then(6, Answer({0x16}));
  EXPECT_EQ(SendFW(t.state, *t.link), 16);
  const auto writes = t.link->Writes();
  EXPECT_EQ(std::count(writes.begin(), writes.end(), kEot), 6);
  EXPECT_EQ(Get(t.state.errCounter), 6);
  EXPECT_EQ(Get(t.state.progress), 50);  // M = 1: below 100 until the end is acknowledged
}

TEST(SendFW, ProgressCountsAcknowledgedBlocksOutOfOneMore) {
  struct Case {
    const char* model;
    std::uint32_t length;
    std::vector<int> atWrite;  // progress when each frame and the EOT go out
  } cases[] = {
      {"TN5", 384, {0, 25, 50, 75}},
      {"TN5", 1, {0, 50}},
  };
  for (const auto& c : cases) {
    Transfer t(c.model, c.length);
    std::vector<int> atWrite;
    Set(t.state.progress, 100);  // left over from the erase
    t.link->SetResponder([&](std::span<const std::uint8_t>) {
      atWrite.push_back(Get(t.state.progress));
      return Answer(kAck);
    });
    EXPECT_EQ(SendFW(t.state, *t.link), 0);
    EXPECT_EQ(atWrite, c.atWrite) << c.length;
  }
  {  // M = 8096: the last block shows 99.
    Transfer t("BT600", 2076672);
    int beforeEot = -1;
    t.link->SetResponder([&](std::span<const std::uint8_t> w) {
      if (w.size() == 1) beforeEot = Get(t.state.progress);
      return Answer(kAck);
    });
    EXPECT_EQ(SendFW(t.state, *t.link), 0);
    EXPECT_EQ(beforeEot, 99);
  }
}

}  // namespace
}  // namespace norvane::test
