#include "core/firmware_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/model_catalogue.h"
#include "core/model_selection.h"

namespace norvane {
namespace {

SizeCheck CheckLength(const char* model, std::uint32_t length) {
  SharedState state;
  SelectModel(state, model);
  state.fileLength = length;
  return CheckFileSize(state);
}

TEST(CheckFileSize, EachClassAtAndOverItsLimit) {
  struct Case {
    const char* model;
    std::uint32_t limit;
    const char* message;
  } cases[] = {
      {"MR5-R-V2", 524288, "The file size EXCEEDS the MAXIMUM size (128 * 1024 * 4)"},
      {"GB58", 524288, "The file size EXCEEDS the MAXIMUM size (128 * 1024 * 4)"},
      {"MR5-N", 917504, "The file size EXCEEDS the MAXIMUM size (128 * 1024 * 7)"},
      {"HU46", 917504, "The file size EXCEEDS the MAXIMUM size (128 * 1024 * 7)"},
      {"40KW5-AIO", 12288, "The file size EXCEEDS the MAXIMUM size (4 * 1024)"},
      {"KW6-AIO", 40960, "The file size EXCEEDS the MAXIMUM size (40 * 1024)"},
      {"BT600", 2076672, "The file size EXCEEDS the MAXIMUM size (2028 * 1024)"},
      {"BT600-TO-BT700", 2076672, "The file size EXCEEDS the MAXIMUM size (2028 * 1024)"},
      {"TN5", 493568, "The file size EXCEEDS the MAXIMUM size (2 * 1024 * 240)"},
      {"HU", 493568, "The file size EXCEEDS the MAXIMUM size (2 * 1024 * 240)"},
      {"HU-W", 493568, "The file size EXCEEDS the MAXIMUM size (2 * 1024 * 240)"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(CheckLength(c.model, c.limit).pass) << c.model;
    const SizeCheck over = CheckLength(c.model, c.limit + 1);
    EXPECT_FALSE(over.pass) << c.model;
    EXPECT_EQ(over.message, c.message) << c.model;
  }
  EXPECT_TRUE(CheckLength("TN5", 1).pass);  // no lower limit outside the 4 KiB-sector models
}

TEST(CheckFileSize, EmptyImageIsRefusedForEveryModel) {
  for (const char* model : {"TN5", "HU", "40KW5-AIO", "BT600", "MR5-R-V2"}) {
    const SizeCheck check = CheckLength(model, 0);
    EXPECT_FALSE(check.pass) << model;
    EXPECT_NE(check.message.find("empty (0 bytes)"), std::string::npos) << check.message;
  }
}

// The 4 KiB-sector loaders keep the image's last 4096 bytes: an image of 4096 bytes or less
// would erase nothing and send nothing, and the run would still end as a success.
TEST(CheckFileSize, Sector4kImageWithNothingBeyondItsReservedTailIsRefused) {
  struct Case {
    const char* model;
    std::uint32_t length;
    bool pass;
  } cases[] = {
      {"BT600", 1, false},      {"BT600", 4095, false},   {"BT600", 4096, false},
      {"BT700", 4096, false},   {"MR6-KW6", 2048, false}, {"BT600-TO-BT700", 4096, false},
      {"BT600", 4097, true},    {"BT700", 4097, true},    {"BT600-AIO", 4096, true},
      {"BT600-AIO", 100, true}, {"TN5", 4096, true},      {"TN5", 1, true},
  };
  for (const auto& c : cases) {
    const SizeCheck check = CheckLength(c.model, c.length);
    EXPECT_EQ(check.pass, c.pass) << c.model << " " << c.length;
    if (!c.pass) {
      EXPECT_EQ(check.message, "The firmware image is " + std::to_string(c.length) +
                                   " bytes, but the " + c.model +
                                   " needs at least 4097 bytes. Use the complete image from the "
                                   "maker.");
    }
  }
  // The empty image keeps its own sentence for these models too.
  EXPECT_NE(CheckLength("BT600", 0).message.find("empty (0 bytes)"), std::string::npos);
}

// The reserved tail follows the catalogue's group, for every model of the catalogue: a model
// of the 4 KiB-sector group needs more than 4096 bytes, and no other model does.
TEST(CheckFileSize, ReservedTailForExactlyTheSector4kGroup) {
  int sector4k = 0;
  for (const char* model : plcList) {
    const bool inGroup = IsInGroup(model, ModelGroup::Sector4kModels);
    sector4k += inGroup ? 1 : 0;
    EXPECT_EQ(CheckLength(model, 4096).pass, !inGroup) << model;
    if (inGroup) {
      EXPECT_TRUE(CheckLength(model, 4097).pass) << model;
    }
  }
  EXPECT_GT(sector4k, 1) << "the group holds more than one model";
}

// A selection outside the catalogue is judged as a model of no group, without reading outside
// the model table.
TEST(CheckFileSize, SelectionOutsideTheCatalogue) {
  for (int row : {-1, kModelCount, kModelCount + 1000, -100000}) {
    SharedState state;
    state.selectedPLCIdx = row;
    state.fileLength = 4096;
    EXPECT_TRUE(CheckFileSize(state).pass) << row;
    state.fileLength = 0x78801;
    EXPECT_EQ(CheckFileSize(state).message,
              "The file size EXCEEDS the MAXIMUM size (2 * 1024 * 240)")
        << row;
  }
}

TEST(FirmwareImage, EmbeddedImageLoadsAtItsFirstByte) {
  SharedState state;
  ASSERT_TRUE(LoadFile(state));
  ASSERT_NE(state.hGLOBAL, nullptr);
  const std::uint8_t* first = state.fin;
  EXPECT_GT(state.fileLength.load(), 0u);
  std::array<std::uint8_t, 8> buf{};
  EXPECT_EQ(FileRead(state, buf.data(), 8), 8);
  EXPECT_TRUE(std::equal(buf.begin(), buf.end(), first)) << "the image's first 8 bytes, in order";
  EXPECT_EQ(state.fin, first + 8);
  CloseFile(state);
  EXPECT_EQ(state.hGLOBAL, nullptr);
  // A second run reads from the first byte again.
  ASSERT_TRUE(LoadFile(state));
  EXPECT_EQ(state.fin, first);
  CloseFile(state);
}

TEST(FirmwareImage, DefaultPlaceholderHasShippedLengthAndEveryByteValue) {
  SharedState state;
  ASSERT_TRUE(LoadFile(state));
  if (state.fileLength.load() != 2076672u) GTEST_SKIP() << "built with a supplied image";
  std::array<bool, 256> seen{};
  for (std::uint32_t i = 0; i < state.fileLength.load(); ++i) seen[state.fin[i]] = true;
  for (int v = 0; v < 256; ++v) EXPECT_TRUE(seen[static_cast<std::size_t>(v)]) << v;
  CloseFile(state);
}

TEST(FirmwareImage, SuppliedBytesAndCursorRules) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
  SharedState state;
  state.suppliedImage = std::span<const std::uint8_t>(bytes);
  ASSERT_TRUE(LoadFile(state));
  EXPECT_EQ(state.fileLength.load(), 5u);
  std::array<std::uint8_t, 5> buf{};
  EXPECT_EQ(FileRead(state, buf.data(), 0), 0);
  EXPECT_EQ(FileRead(state, buf.data(), -3), 0);
  EXPECT_EQ(state.fin, bytes.data());
  EXPECT_EQ(FileRead(state, buf.data(), 2), 2);
  EXPECT_EQ(FileRead(state, buf.data() + 2, 3), 3);
  EXPECT_EQ(buf, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));
  CloseFile(state);
  EXPECT_EQ(state.hGLOBAL, nullptr);
}

}  // namespace
}  // namespace norvane
