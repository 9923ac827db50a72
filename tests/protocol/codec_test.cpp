// CheckLRC, CRC and the fixed application-mode request frames.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "protocol/app_frames.h"
#include "protocol/block_transfer.h"
#include "protocol/lrc.h"

namespace norvane {
namespace {

std::uint8_t Lrc(std::string text) {
  return CheckLRC(text.data(), static_cast<std::uint8_t>(text.size()));
}

TEST(CheckLRC, ResultByText) {
  struct Case {
    const char* text;
    std::uint8_t result;
  } cases[] = {
      {"007F81", 0x00},            // the wake-up frame
      {"007F80", 0xFF},            // one short of a valid sum
      {"007f81", 0x01},            // lower-case digits are not digits
      {"0001", 0x01},              // bytes summing to 1 look the same as a bad character
      {"006401590500003D", 0x00},  // a handshake reply's digits
      {"006401590500003E", 0x01},
      {"G0", 0x01},
      {":0", 0x01},
      {"0 ", 0x01},
      {"", 0x00},
      {"007", 0x01},  // a lone digit is not a byte
  };
  for (const auto& c : cases) EXPECT_EQ(Lrc(c.text), c.result) << '"' << c.text << '"';
}

TEST(CheckLRC, DecodesInPlaceAndStopsAtABadCharacter) {
  char valid[] = "0A0BEB";
  ASSERT_EQ(CheckLRC(valid, 6), 0);
  EXPECT_EQ(std::vector<char>(valid, valid + 6),
            (std::vector<char>{0x0A, 0x0B, static_cast<char>(0xEB), 'B', 'E', 'B'}));

  // The bytes before the bad character have already overwritten the start of the text, and
  // nothing past the count is touched.
  char bad[] = "0A0Bzz77";
  EXPECT_EQ(CheckLRC(bad, 6), 1);
  EXPECT_EQ(std::string_view(bad, 8), std::string_view("\x0A\x0B"
                                                       "0Bzz77",
                                                       8));
}

// Bit-by-bit CRC-16/XMODEM, written independently of the table.
std::uint16_t ReferenceCrc(const std::uint8_t* data, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

TEST(CRC, KnownValuesAndAgreementWithBitwiseReference) {
  const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(CRC(digits, sizeof digits), 0x31C3);
  const std::uint8_t one = 0x01, all = 0xFF;
  EXPECT_EQ(CRC(&one, 1), 0x1021);  // table entry 1
  EXPECT_EQ(CRC(&all, 1), 0x1EF0);  // table entry 255
  EXPECT_EQ(CRC(digits, 0), 0x0000);

  std::vector<std::uint8_t> block(256);
  for (unsigned seed : {1u, 7u, 0x1Au, 0x55u}) {
    for (std::size_t i = 0; i < block.size(); ++i) {
      block[i] = static_cast<std::uint8_t>(i * seed + (i >> 3) + seed);
    }
    for (std::size_t length : {1u, 128u, 255u, 256u}) {
      EXPECT_EQ(CRC(block.data(), length), ReferenceCrc(block.data(), length))
          << "seed " << seed << " length " << length;
    }
  }
}

// The request texts are written out by hand; here their LRCs and layout are computed.
TEST(AppFrames, EveryRequestCarriesItsOwnLrcAndLayout) {
  struct Case {
    std::string_view frame;
    std::string_view bytesBeforeLrc;  // address, function, data: as hexadecimal text
  } cases[] = {
      {kWakeUpFrame, "007F"},
      {kTarget59Frames.handshake, "0064015901"},
      {kTarget5BFrames.handshake, "0064015B01"},
      {kTarget59Frames.checkId, "006401594944"},
      {kTarget5BFrames.checkId, "0064015B4944"},
      {kTarget59Frames.erase, "0064015945524153"
                              "45"},
      {kTarget5BFrames.erase, "0064015B45524153"
                              "45"},
      {kTarget59Frames.eraseFollowUp, "0064015906"},
      {kTarget5BFrames.eraseFollowUp, "0064015B06"},
      {kReadD1386Frame, "0003156A0001"},
      {kReadD1001Frame, "000313E90001"},
      {kReadD1148Frame, "0003147C0001"},
      {kFuVersionFrame, "0064015905"},
  };
  for (const auto& c : cases) {
    const std::string frame(c.frame);
    ASSERT_GE(frame.size(), 7u) << frame;
    EXPECT_EQ(frame.front(), ':') << frame;
    EXPECT_EQ(frame.substr(frame.size() - 2), "\r\n") << frame;
    const std::string digits = frame.substr(1, frame.size() - 3);
    EXPECT_EQ(digits.substr(0, digits.size() - 2), c.bytesBeforeLrc) << frame;

    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < c.bytesBeforeLrc.size(); i += 2) {
      sum = static_cast<std::uint8_t>(sum + std::stoi(std::string(c.bytesBeforeLrc.substr(i, 2)),
                                                      nullptr, 16));
    }
    const auto lrc = static_cast<std::uint8_t>(-sum);
    EXPECT_EQ(std::stoi(digits.substr(digits.size() - 2), nullptr, 16), lrc) << frame;
  }
}

}  // namespace
}  // namespace norvane
