#include "core/model_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/model_selection.h"

namespace norvane {
namespace {

TEST(ModelCatalogue, RowsHaveUniqueNamesAndFitTheirField) {
  for (int row = 0; row < kModelCount; ++row) {
    const std::size_t length = std::strlen(plcList[row]);
    EXPECT_GE(length, 2u) << row;
    EXPECT_LE(length, 14u) << row;
    for (std::size_t i = length; i < kModelNameField; ++i) EXPECT_EQ(plcList[row][i], '\0');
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

// The rows each quirk column picks out, by name.
std::vector<std::string> RowsWhere(bool (*pick)(const ModelFacts&)) {
  std::vector<std::string> names;
  for (int row = 0; row < kModelCount; ++row) {
    if (pick(ModelRowFacts(row))) names.emplace_back(plcList[row]);
  }
  return names;
}

TEST(ModelQuirks, ColumnsPickOutTheirModels) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(RowsWhere([](const ModelFacts& m) { return m.reportsLoaderVersion; }),
            (Names{"BT700", "BT600", "BT600-AIO", "MR6-KW6", "FYP-Z", "BT500", "KW6-AIO",
                   "MR6-KOMPLET", "JG6PH6", "PH6-AIO", "BT600-TO-BT700"}));
  EXPECT_EQ(RowsWhere([](const ModelFacts& m) { return m.gate == LoaderGate::FromV10; }),
            (Names{"BT600-AIO", "PH6-AIO"}));
  EXPECT_EQ(RowsWhere([](const ModelFacts& m) { return m.gate == LoaderGate::FromV12; }),
            (Names{"KW6-AIO"}));
  EXPECT_EQ(RowsWhere([](const ModelFacts& m) { return m.alternateId == 0x000D; }),
            (Names{"MR5-KW5-V2", "MR5-R-V2", "MR5-KW5-V4", "MR5-R-V4"}));
  EXPECT_EQ(RowsWhere([](const ModelFacts& m) { return m.alternateId.has_value(); }).size(), 4u);
  EXPECT_EQ(RowsWhere([](const ModelFacts& m) { return m.family != FamilyCheck::NoFamily; }),
            (Names{"MR5-KW5-V2", "GB5", "MR5-R-V2", "HU", "PH-V3", "QIT-MR5-V2", "GB58", "HU46",
                   "MR5-KW5-V4", "PH-V4", "QIT-MR5-V4", "MR5-R-V4"}));
  // A model outside the catalogue has no check after its ID.
  const ModelFacts& unlisted = ModelRowFacts(-1);
  EXPECT_EQ(unlisted.family, FamilyCheck::NoFamily);
  EXPECT_FALSE(unlisted.reportsLoaderVersion);
  EXPECT_FALSE(unlisted.alternateId);
}

TEST(ModelQuirks, RegistersNameOneMemberOfEachFamily) {
  struct Case {
    FamilyCheck family;
    Variant variant;
    const char* model;
  } cases[] = {
      {FamilyCheck::Mr5R, Variant::BelowV4, "MR5-R-V2"},
      {FamilyCheck::Mr5R, Variant::V4, "MR5-R-V4"},
      {FamilyCheck::Mr5Kw5, Variant::BelowV4, "MR5-KW5-V2"},
      {FamilyCheck::Mr5Kw5, Variant::V4, "MR5-KW5-V4"},
      {FamilyCheck::Gb, Variant::D1148Zero, "GB5"},
      {FamilyCheck::Gb, Variant::D1148Set, "GB58"},
      {FamilyCheck::Hu, Variant::D1148Zero, "HU"},
      {FamilyCheck::Hu, Variant::D1148Set, "HU46"},
      {FamilyCheck::Ph, Variant::BelowV4, "PH-V3"},
      {FamilyCheck::Ph, Variant::V4, "PH-V4"},
      {FamilyCheck::QitMr5, Variant::BelowV4, "QIT-MR5-V2"},
      {FamilyCheck::QitMr5, Variant::V4, "QIT-MR5-V4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FamilyMemberRow(c.family, c.variant), FindModelRow(c.model)) << c.model;
  }
  EXPECT_EQ(FamilyMemberRow(FamilyCheck::Gb, Variant::V4), -1);
  EXPECT_EQ(FamilyMemberRow(FamilyCheck::NoFamily, Variant::NoVariant), -1);
  EXPECT_EQ(FamilyMemberNames(FamilyCheck::Mr5R), "MR5-R-V2 or MR5-R-V4");
  EXPECT_EQ(FamilyMemberNames(FamilyCheck::Ph), "PH-V3 or PH-V4");
  EXPECT_EQ(FamilyMemberNames(FamilyCheck::NoFamily), "");
}

TEST(ModelQuirks, IdMatchesAsEachRowReportsItsCodeInEachMode) {
  constexpr IdMode kApp = IdMode::Application;
  constexpr IdMode kLoader = IdMode::Loader;
  struct Case {
    const char* model;
    IdMode mode;
    std::uint16_t id;
    bool matches;
  } cases[] = {
      {"QIT-MR5-V2", kApp, 0xA001, true},  // the firmware reports the full code
      {"QIT-MR5-V2", kApp, 0x2001, false},
      {"QIT-MR5-V2", kLoader, 0x2001, true},  // a loader on a COM port drops bit 15
      {"QIT-MR5-V2", kLoader, 0xA001, false},
      {"KW5-MOB", kLoader, 0x2006, true},
      {"HU-W", kLoader, 0xA002, true},  // over USB the full code
      {"HU-W", kLoader, 0x2002, false},
      {"FYP-Z", kLoader, 0xA00B, true},
      {"MR5-R-V2", kApp, 0x000D, true},  // the 0x000C family may answer 0x000D
      {"MR5-KW5-V4", kLoader, 0x000D, true},
      {"MR5-R-V4", kLoader, 0x000C, true},
      {"MR5-R-V2", kApp, 0x0C00, false},
      {"40KW5-AIO", kApp, 0x000C, false},  // 0x000D itself has no alternate
      {"40KW5-AIO", kLoader, 0x000D, true},
      {"NJ6", kApp, 0x0000, true},
      {"NJ6", kLoader, 0x8000, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IdMatches(FactsOf(c.model), c.mode, c.id), c.matches)
        << c.model << (c.mode == kApp ? " application " : " loader ") << std::hex << c.id;
  }
  EXPECT_EQ(ReportedCode(FactsOf("GB5-W"), kLoader), 0x2003);
  EXPECT_EQ(ReportedCode(FactsOf("GB5-W"), kApp), 0xA003);
  EXPECT_EQ(ReportedCode(FactsOf("HU-W"), kLoader), 0xA002);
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
    SharedState state;
    const int position = SelectDefaultModel(state, c.buildName);
    EXPECT_EQ(state.selectedPLC, c.model) << c.buildName;
    EXPECT_EQ(state.selectedPLCIdx, c.row) << c.buildName;
    EXPECT_EQ(state.selectedPLCID, c.id) << c.buildName;
    EXPECT_EQ(SortedModelNames()[static_cast<std::size_t>(position)], c.model);
  }
  EXPECT_EQ(ModelFromBuildName("BT600.bin"), "");
}

TEST(SelectModel, UnknownNameLeavesRowAndIdUnchanged) {
  SharedState state;
  SelectModel(state, "HU");
  EXPECT_EQ(state.selectedPLCIdx, 5);
  SelectModel(state, "NOPE");
  EXPECT_EQ(state.selectedPLC, "NOPE");
  EXPECT_EQ(state.selectedPLCIdx, 5);
  EXPECT_EQ(state.selectedPLCID, 0x0015);
}

}  // namespace
}  // namespace norvane
