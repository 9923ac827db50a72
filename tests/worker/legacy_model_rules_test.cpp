// Transient: the model rules as they were before they became columns of the catalogue row,
// compared with the columns over every row, every ID code, every loader version and the
// reports the checks can leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model_catalogue.h"
#include "engine/loader_version_gate.h"
#include "engine/model_checks.h"

namespace norvane::legacy {

namespace {
constexpr std::string_view kUnknownVersion =
    "The bootloader version is unknown, do not support AIO FW update";

struct Gate {
  std::initializer_list<std::string_view> models;
  std::uint8_t passesAbove;       // the gate passes for versions greater than this
  std::uint8_t knownOldVersion;   // the one failing version that has a message of its own
  std::string_view knownOldText;
};

const Gate kGates[] = {
    {{"BT600-AIO", "PH6-AIO"}, 0x0F, 0x09,
     "The bootloader version is V0.9, do not support AIO FW update"},
    {{"KW6-AIO"}, 0x11, 0x10, "The bootloader version is V1.0, do not support AIO FW update"},
};



// Bits 4 to 7 of D1001 hold the major version; 4 or more is version 4 or later.
bool IsVersion4(std::uint16_t d1001) { return (d1001 & 0xF0) > 0x3F; }

// The D1386 values of the MR5-R family; any other value (0 included) is MR5-KW5.
bool IsMr5RFamily(std::uint16_t d1386) { return d1386 == 16696 || d1386 == 16695; }

// A version check between a V4 model and its V2/V3 counterpart: the message for the selected
// model when it does not fit the version the PLC runs, or nothing when it fits.
struct VersionPair {
  std::string_view v4Model;
  std::string_view v2Model;
  std::string_view downgradeText;  // the PLC runs V4, the V2 image is selected
  std::string_view upgradeText;    // the PLC runs V2 or V3, the V4 image is selected
  std::string_view v2Generation;   // how the texts name the older firmware
};

// Family checks that refuse the wrong image for a PLC. The texts end with a blank, as the
// operator has always seen them.
constexpr VersionPair kMr5R = {"MR5-R-V4", "MR5-R-V2",
                               "MR5-R V4.xx CAN NOT downgrade to V2.xx / V3.xx ",
                               "MR5-R V2.xx / V3.xx CAN NOT upgrade to V4.xx ", "V2.xx / V3.xx"};
constexpr VersionPair kMr5Kw5 = {"MR5-KW5-V4", "MR5-KW5-V2",
                                 "MR5-KW5 V4.xx CAN NOT downgrade to V2.xx / V3.xx ",
                                 "MR5-KW5 V2.xx / V3.xx CAN NOT upgrade to V4.xx ",
                                 "V2.xx / V3.xx"};
constexpr VersionPair kPh = {"PH-V4", "PH-V3", "PH V4.xx CAN NOT downgrade to V3.xx ",
                             "PH V3.xx CAN NOT upgrade to V4.xx ", "V3.xx"};
constexpr VersionPair kQitMr5 = {"QIT-MR5-V4", "QIT-MR5-V2",
                                 "QIT-MR5 V4.xx CAN NOT downgrade to V2.xx / V3.xx ",
                                 "QIT-MR5 V2.xx / V3.xx CAN NOT upgrade to V4.xx ",
                                 "V2.xx / V3.xx"};
constexpr std::string_view kV4Generation = "V4.xx";

constexpr std::string_view kKw5IsNotR = "Check PLC, MR5-KW5 is different than MR5-R";

// A variant check on D1148: not 0 is the `nonZeroModel` variant, 0 the `zeroModel` variant.
struct VariantPair {
  std::string_view nonZeroModel;
  std::string_view zeroModel;
  std::string_view nonZeroText;  // the PLC reports the non-zero variant, the other is selected
  std::string_view zeroText;     // the PLC reports the zero variant, the other is selected
};

constexpr VariantPair kGb = {"GB58", "GB5", "Check PLC, 12GB5 is different than 58GB5",
                             "Check PLC, 58GB5 is different than 12GB5"};
constexpr VariantPair kHu = {"HU46", "HU", "Check PLC, 12HU is different than 46HU",
                             "Check PLC, 46HU is different than 12HU"};

// The loader's own refusals.
constexpr std::string_view kWrongType = "PLC type is WRONG";
constexpr std::string_view kNoVersion = "PLC DOES NOT respond to the version read";

// The pair whose D1001 check the ID code runs, or none.
const VersionPair* VersionPairOf(std::uint16_t idCode) {
  switch (idCode) {
    case 0x0008: return &kPh;
    case 0xA001: return &kQitMr5;
    default: return nullptr;
  }
}

const VariantPair* VariantPairOf(std::uint16_t idCode) {
  switch (idCode) {
    case 0x0013: return &kGb;
    case 0x0015: return &kHu;
    default: return nullptr;
  }
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// "V1.2": the major version in the high nibble, the minor in the low one.
std::string LoaderVersionText(std::uint16_t version) {
  return "V" + std::to_string(version >> 4 & 0x0F) + "." + std::to_string(version & 0x0F);
}

std::string_view Generation(const VersionPair& pair, std::uint16_t d1001) {
  return IsVersion4(d1001) ? kV4Generation : pair.v2Generation;
}

// The D1001 pair the checks of `selectedId` judged the value with, given what D1386 said.
const VersionPair* JudgedVersionPair(std::uint16_t selectedId, const PlcReport& report) {
  if (selectedId == 0x000C) {
    if (!report.d1386) return nullptr;
    return IsMr5RFamily(report.d1386->value) ? &kMr5R : &kMr5Kw5;
  }
  return VersionPairOf(selectedId);
}

// The catalogue names of the models whose firmware (or, with `loader`, whose loader) reports
// `id`, joined with " or ".
std::string ModelsReporting(std::uint16_t id, bool loader) {
  std::string names;
  for (int row = 0; row < kModelCount; ++row) {
    const ModelFacts& model = ModelRowFacts(row);
    // Loaders reached over a COM port report the code without bit 15.
    const bool fullCode = !loader || InGroup(model, ModelGroup::UsbModels);
    if ((fullCode ? model.id : (model.id & 0x7FFF)) != id) continue;
    if (!names.empty()) names += " or ";
    names += model.name;
  }
  return names.empty() ? Hex(id, 4) : names;
}


}  // namespace

bool ReportsLoaderVersion(std::uint16_t idCode) {
  switch (idCode) {
    case 0x3000: case 0x3010: case 0x0020: case 0xA00B: case 0x3020: case 0x0022: return true;
    default: return false;
  }
}

std::optional<std::string_view> LoaderVersionGate(std::string_view model, std::uint8_t version) {
  for (const Gate& gate : kGates) {
    if (std::find(gate.models.begin(), gate.models.end(), model) == gate.models.end()) continue;
    if (version > gate.passesAbove) return std::nullopt;
    return version == gate.knownOldVersion ? gate.knownOldText : kUnknownVersion;
  }
  return std::nullopt;
}


// The ID rules of CheckID_A and CheckID_B as they were, and whether CheckID_B's accepted ID
// left errCounter as it was.
bool AppIdMatches(std::uint16_t expected, std::uint16_t id) {
  return expected == 0x000C ? (id == 0x000C || id == 0x000D) : id == expected;
}
bool LoaderIdMatches(int row, std::uint16_t id) {
  const std::uint16_t code = plcID[row];
  const bool fullCode = IsInGroup(plcList[row], ModelGroup::UsbModels);
  const bool familyRule = !fullCode && code == 0x000C;
  const auto expected = static_cast<std::uint16_t>(fullCode ? code : (code & 0x7FFF));
  return familyRule ? (id == 0x000C || id == 0x000D) : id == expected;
}
bool LoaderKeepsErrCounter(int row) {
  return !IsInGroup(plcList[row], ModelGroup::UsbModels) && plcID[row] == 0x000C;
}

std::vector<Reading> ReadingsOf(std::uint16_t selectedId, const PlcReport& report) {
  std::vector<Reading> readings;
  if (report.d1386) {
    readings.push_back({"D1386", *report.d1386,
                        IsMr5RFamily(report.d1386->value) ? "MR5-R family" : "MR5-KW5 family"});
  }
  if (report.d1001) {
    const VersionPair* pair = JudgedVersionPair(selectedId, report);
    readings.push_back({"D1001", *report.d1001,
                        pair ? std::string(Generation(*pair, report.d1001->value)) : ""});
  }
  if (report.d1148) {
    const VariantPair* pair = VariantPairOf(selectedId);
    std::string meaning;
    if (pair) meaning = std::string(report.d1148->value != 0 ? pair->nonZeroModel : pair->zeroModel);
    readings.push_back({"D1148", *report.d1148, meaning});
  }
  if (report.loaderVersion) {
    readings.push_back(
        {"loader version", *report.loaderVersion, LoaderVersionText(report.loaderVersion->value)});
  }
  return readings;
}

std::string ReportedModel(std::uint16_t selectedId, const PlcReport& report) {
  // The registers name the variant or the generation among the models of one ID code.
  if (const VersionPair* pair = JudgedVersionPair(selectedId, report)) {
    if (report.d1001) {
      return std::string(IsVersion4(report.d1001->value) ? pair->v4Model : pair->v2Model);
    }
    if (report.d1386) return std::string(pair->v2Model) + " or " + std::string(pair->v4Model);
  }
  if (const VariantPair* pair = VariantPairOf(selectedId); pair && report.d1148) {
    return std::string(report.d1148->value != 0 ? pair->nonZeroModel : pair->zeroModel);
  }
  if (report.idCode) return ModelsReporting(*report.idCode, false);
  if (report.loaderIdCode) return ModelsReporting(*report.loaderIdCode, true);
  return {};
}

std::string ReportedVersion(std::uint16_t selectedId, const PlcReport& report) {
  if (report.d1001) {
    if (const VersionPair* pair = JudgedVersionPair(selectedId, report)) {
      return std::string(Generation(*pair, report.d1001->value));
    }
  }
  if (report.loaderVersion) return "loader " + LoaderVersionText(report.loaderVersion->value);
  return {};
}


}  // namespace norvane::legacy

namespace norvane {
namespace {

TEST(LegacyModelRules, IdRulesAgreeForEveryRowAndEveryCode) {
  for (int row = 0; row < kModelCount; ++row) {
    const ModelFacts& facts = ModelRowFacts(row);
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
      const auto id = static_cast<std::uint16_t>(code);
      ASSERT_EQ(IdMatches(facts, IdMode::Application, id), legacy::AppIdMatches(plcID[row], id))
          << facts.name << " " << code;
      ASSERT_EQ(IdMatches(facts, IdMode::Loader, id), legacy::LoaderIdMatches(row, id))
          << facts.name << " " << code;
    }
    EXPECT_EQ(facts.alternateId.has_value(), legacy::LoaderKeepsErrCounter(row)) << facts.name;
  }
}

TEST(LegacyModelRules, VersionReportAndGateAgreeForEveryRowAndVersion) {
  for (int row = 0; row < kModelCount; ++row) {
    const ModelFacts& facts = ModelRowFacts(row);
    EXPECT_EQ(facts.reportsLoaderVersion, legacy::ReportsLoaderVersion(plcID[row])) << facts.name;
    for (unsigned v = 0; v <= 0xFF; ++v) {
      const auto version = static_cast<std::uint8_t>(v);
      ASSERT_EQ(LoaderVersionGate(facts.gate, version),
                legacy::LoaderVersionGate(facts.name, version))
          << facts.name << " " << v;
    }
  }
}

bool SameReadings(const std::vector<Reading>& a, const std::vector<Reading>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].value.value != b[i].value.value ||
        a[i].value.answered != b[i].value.answered || a[i].meaning != b[i].meaning) {
      return false;
    }
  }
  return true;
}

void ExpectSameReport(int row, const PlcReport& report) {
  const ModelFacts& facts = ModelRowFacts(row);
  const std::uint16_t id = plcID[row];
  ASSERT_EQ(ReportedModel(facts, report), legacy::ReportedModel(id, report)) << facts.name;
  ASSERT_EQ(ReportedVersion(facts, report), legacy::ReportedVersion(id, report)) << facts.name;
  ASSERT_TRUE(SameReadings(ReadingsOf(facts, report), legacy::ReadingsOf(id, report)))
      << facts.name;
}

TEST(LegacyModelRules, ReportsReadAlikeForEveryRow) {
  using Value = std::optional<ReportedValue>;
  const std::vector<Value> d1386 = {std::nullopt, ReportedValue{0, true}, ReportedValue{0, false},
                                    ReportedValue{16695, true}, ReportedValue{16696, true},
                                    ReportedValue{16697, true}, ReportedValue{1, true}};
  const std::vector<Value> d1001 = {std::nullopt, ReportedValue{0, false},
                                    ReportedValue{0x003F, true}, ReportedValue{0x0040, true},
                                    ReportedValue{0x0400, true}, ReportedValue{0x00F0, true}};
  const std::vector<Value> d1148 = {std::nullopt, ReportedValue{0, true}, ReportedValue{0, false},
                                    ReportedValue{1, true}, ReportedValue{0x8000, true}};
  const std::vector<Value> versions = {std::nullopt, ReportedValue{0x12, true},
                                       ReportedValue{0, false}, ReportedValue{0xFF, true}};
  for (int row = 0; row < kModelCount; ++row) {
    for (const Value& a : d1386) {
      for (const Value& b : d1001) {
        for (const Value& c : d1148) {
          for (const Value& v : versions) {
            PlcReport report;
            report.idCode = plcID[row];
            report.d1386 = a;
            report.d1001 = b;
            report.d1148 = c;
            report.loaderVersion = v;
            ExpectSameReport(row, report);
          }
        }
      }
    }
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
      PlcReport application;
      application.idCode = static_cast<std::uint16_t>(code);
      ExpectSameReport(row, application);
      PlcReport loader;
      loader.loaderIdCode = static_cast<std::uint16_t>(code);
      ExpectSameReport(row, loader);
    }
  }
}

}  // namespace
}  // namespace norvane
