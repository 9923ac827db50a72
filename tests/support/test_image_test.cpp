/*
 * Checks the properties that let the generated image expose transfer errors: full byte coverage,
 * repeatable output, and blocks that can be told apart.
 */
#include "tests/support/test_image.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <span>
#include <vector>

namespace norvane::testkit {
namespace {

// Marks each value in a 256-entry table, so repeats count once and 256 is the highest result.
int DistinctValues(std::span<const std::uint8_t> bytes) {
  std::array<bool, 256> seen{};
  for (std::uint8_t b : bytes) seen[b] = true;
  int count = 0;
  for (bool s : seen) count += s ? 1 : 0;
  return count;
}

TEST(TestImage, EveryByteValueInEveryLengthFrom256AndInEachAlignedRun) {
  for (std::size_t length : {256u, 257u, 300u, 4096u, 4097u, 20'000u, 100'003u}) {
    const auto image = TestImage(length);
    ASSERT_EQ(image.size(), length);
    EXPECT_EQ(DistinctValues(image), 256) << length << " bytes";
    // Visits whole runs only: at length 300 the run at 0 is checked and the last 44 bytes are not.
    for (std::size_t run = 0; run + 256 <= length; run += 256) {
      ASSERT_EQ(DistinctValues(std::span(image).subspan(run, 256)), 256)
          << "the run at " << run << " of " << length;
    }
  }
}

TEST(TestImage, SameBytesOnEveryCallAndAShorterImageIsAPrefix) {
  const auto image = TestImage(70'000);
  EXPECT_EQ(TestImage(70'000), image);
  // 4097 is 16 runs and one byte, so the prefix ends just inside a run.
  const auto shorter = TestImage(4097);
  EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), image.begin()));
}

TEST(TestImage, NoTwo128ByteBlocksAlike) {
  // A dropped, repeated or misplaced block must change what arrives: up to 2 MiB, the largest
  // image a test sends, every block of 128 bytes differs from every other.
  const auto image = TestImage(2 * 1024 * 1024);
  // emplace reports false for a block already in the set; 2 MiB gives 16384 blocks to compare.
  std::set<std::vector<std::uint8_t>> blocks;
  for (std::size_t at = 0; at < image.size(); at += 128) {
    ASSERT_TRUE(blocks.emplace(image.begin() + at, image.begin() + at + 128).second)
        << "the block at " << at << " repeats an earlier one";
  }
}

}  // namespace
}  // namespace norvane::testkit
