/*
 * Checks the model tables and the code that turns a name into a selection. The first tests walk
 * the rows of plcList and pin exact lookup, group membership and sorted order. The later ones pass
 * a SharedState through SelectDefaultModel and SelectModel and read back the name, row and ID left
 * in it. A row indexes plcList and plcID, while a position indexes the sorted names, so the two
 * numbers are not interchangeable.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/model_catalogue.h"
#include "core/model_selection.h"

namespace norvane {
namespace {

TEST(ModelCatalogue, RowsHaveUniqueNamesAndFitTheirField) {
  for (int row = 0; row < kModelCount; ++row) {
    const std::size_t length = std::strlen(plcList[row]);
    EXPECT_GE(length, 2u) << row;
    EXPECT_LE(length, 14u) << row;
    // The whole tail must be zero, not just the byte after the name: a 5-character name is checked
    // from index 5 to the end of its field.
    for (std::size_t i = length; i < kModelNameField; ++i) EXPECT_EQ(plcList[row][i], '\0');
    // This also proves uniqueness: two rows with the same name would both look up to one row, so
    // the other would fail here.
    EXPECT_EQ(FindModelRow(plcList[row]), row);
  }
  // The 14-character name leaves exactly one terminating NUL in its 15-byte row.
  EXPECT_EQ(std::strlen(plcList[31]), 14u);
  EXPECT_STREQ(plcList[31], "BT600-TO-BT700");
}

TEST(ModelCatalogue, LookUpIsExact) {
  EXPECT_EQ(FindModelRow("BT600"), 17);
  EXPECT_EQ(plcID[17], 0x3010);
  EXPECT_EQ(FindModelRow("bt600"), -1);
  EXPECT_EQ(FindModelRow("BT60"), -1);
  EXPECT_EQ(FindModelRow("BT600 "), -1);
  // The explicit length 7 keeps the embedded NUL and the X in the view; a comparison that stopped
  // at the NUL would wrongly find row 17.
  EXPECT_EQ(FindModelRow(std::string_view("BT600\0X", 7)), -1);
  EXPECT_EQ(FindModelRow(""), -1);
}

TEST(ModelCatalogue, GroupsHaveTheirMembers) {
  struct Case {
    ModelGroup group;
    int size;
  } cases[] = {{ModelGroup::UsbModels, 14},
               {ModelGroup::AioModels, 4},
               {ModelGroup::Sector4kModels, 8},
               {ModelGroup::PowerCycleModels, 3}};
  for (const auto& c : cases) {
    int members = 0;
    // Each true result adds 1, so the sum is the group's size over the whole table.
    for (int row = 0; row < kModelCount; ++row) members += IsInGroup(plcList[row], c.group);
    EXPECT_EQ(members, c.size) << static_cast<int>(c.group);
  }
  EXPECT_TRUE(IsInGroup("HU46", ModelGroup::UsbModels));
  EXPECT_FALSE(IsInGroup("40KW5-AIO", ModelGroup::UsbModels));
  EXPECT_TRUE(IsInGroup("40KW5-AIO", ModelGroup::AioModels));
  EXPECT_FALSE(IsInGroup("HU", ModelGroup::Sector4kModels));
  EXPECT_TRUE(IsInGroup("KW5-MOB", ModelGroup::PowerCycleModels));
  // Every 4 KiB-sector model is a USB model; every power-cycle model uses a COM port.
  for (int row = 0; row < kModelCount; ++row) {
    if (IsInGroup(plcList[row], ModelGroup::Sector4kModels)) {
      EXPECT_TRUE(IsInGroup(plcList[row], ModelGroup::UsbModels)) << plcList[row];
    }
    if (IsInGroup(plcList[row], ModelGroup::PowerCycleModels)) {
      EXPECT_FALSE(IsInGroup(plcList[row], ModelGroup::UsbModels)) << plcList[row];
    }
  }
}

TEST(ModelCatalogue, SortedListIsByteOrder) {
  const auto names = SortedModelNames();
  ASSERT_EQ(names.size(), 32u);
  EXPECT_EQ(names.front(), "40KW5-AIO");  // digits sort before letters
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // '-' (0x2D) sorts before digits and letters: BT600 < BT600-AIO < BT600-TO-BT700 < BT700.
  const auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n); };
  EXPECT_LT(at("BT600"), at("BT600-AIO"));
  EXPECT_LT(at("BT600-TO-BT700"), at("BT700"));
}

TEST(DefaultModel, FromBuildName) {
  struct Case {
    const char* buildName;
    const char* model;
    int row;
    std::uint16_t id;
  } cases[] = {
      {"BT600_v1.12.80_20230328_01_MC_V60e.bin", "BT600", 17, 0x3010},
      {"TN5_v2.bin", "TN5", 1, 0x000E},
      {"BT600-TO-BT700_x", "BT600-TO-BT700", 31, 0x3010},
      // Unknown model and no underscore: the first entry of the sorted list.
      {"XX9_v1.bin", "40KW5-AIO", 7, 0x000D},
      {"BT600.bin", "40KW5-AIO", 7, 0x000D},
      {"_leading", "40KW5-AIO", 7, 0x000D},
  };
  for (const auto& c : cases) {
    // A fresh state for each case keeps a selection from the case before from satisfying the
    // checks.
    SharedState state;
    const int position = SelectDefaultModel(state, c.buildName);
    EXPECT_EQ(state.selectedPLC, c.model) << c.buildName;
    EXPECT_EQ(state.selectedPLCIdx, c.row) << c.buildName;
    // The ID alone does not identify a row: rows 17 and 31 share 0x3010.
    EXPECT_EQ(state.selectedPLCID, c.id) << c.buildName;
    // The returned position is in the sorted list: the fallback 40KW5-AIO is at position 0 there
    // but in row 7.
    EXPECT_EQ(SortedModelNames()[static_cast<std::size_t>(position)], c.model);
  }
  // Without an underscore no model is extracted, even though the text starts with a known name,
  // which is why this build name falls back above.
  EXPECT_EQ(ModelFromBuildName("BT600.bin"), "");
}

TEST(SelectModel, UnknownNameLeavesRowAndIdUnchanged) {
  SharedState state;
  SelectModel(state, "HU");
  EXPECT_EQ(state.selectedPLCIdx, 5);
  SelectModel(state, "NOPE");
  EXPECT_EQ(state.selectedPLC, "NOPE");
  // The name now reads NOPE while row and ID still describe HU, so the three fields agree only
  // after a known name.
  EXPECT_EQ(state.selectedPLCIdx, 5);
  EXPECT_EQ(state.selectedPLCID, 0x0015);
}

}  // namespace
}  // namespace norvane
