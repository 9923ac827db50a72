#include "engine/model_checks.h"

#include <cstdint>
#include <cstdio>

#include "core/model_catalogue.h"
#include "core/selected_model.h"
#include "engine/loader_version_gate.h"
#include "engine/state_messages.h"
#include "protocol/app_mode.h"
#include "protocol/exchange.h"
#include "protocol/loader.h"

namespace norvane {

namespace {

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

std::optional<Refusal> CheckVersion(const VersionPair& pair, std::string_view model,
                                    std::uint16_t d1001) {
  if (IsVersion4(d1001)) {
    if (model != pair.v4Model) return Refusal{pair.downgradeText};
  } else if (model != pair.v2Model) {
    return Refusal{pair.upgradeText};
  }
  return std::nullopt;
}

std::optional<Refusal> CheckVariant(const VariantPair& pair, std::string_view model,
                                    std::uint16_t d1148) {
  if (d1148 != 0) {
    if (model != pair.nonZeroModel) return Refusal{pair.nonZeroText};
  } else if (model != pair.zeroModel) {
    return Refusal{pair.zeroText};
  }
  return std::nullopt;
}

// Keeps a value just read in its slot of the report and hands it on to the check. An exhausted
// read leaves errCounter at the failure limit; one that got its reply leaves it below.
std::uint16_t Keep(SharedState& state, std::optional<ReportedValue>& slot, std::uint16_t value) {
  const bool answered =
      state.hSerial && Get(state.errCounter) < static_cast<int>(kExchangeFailureLimit);
  slot = ReportedValue{value, answered};
  return value;
}

// The family check of the selected ID code: its refusal, or nothing when it passes.
std::optional<Refusal> FamilyCheck(SharedState& state, Link& link) {
  PlcReport& seen = state.reported;
  const std::string_view model = SelectedModel(state);
  if (state.selectedPLCID == 0x000C) {
    if (IsMr5RFamily(Keep(state, seen.d1386, READ_D1386(state, link)))) {
      // D1001 is read only when an MR5-R image is selected.
      if (model != kMr5R.v4Model && model != kMr5R.v2Model) return Refusal{kKw5IsNotR};
      return CheckVersion(kMr5R, model, Keep(state, seen.d1001, READ_D1001(state, link)));
    }
    return CheckVersion(kMr5Kw5, model, Keep(state, seen.d1001, READ_D1001(state, link)));
  }
  if (const VariantPair* pair = VariantPairOf(state.selectedPLCID)) {
    return CheckVariant(*pair, model, Keep(state, seen.d1148, READ_D1148(state, link)));
  }
  if (const VersionPair* pair = VersionPairOf(state.selectedPLCID)) {
    return CheckVersion(*pair, model, Keep(state, seen.d1001, READ_D1001(state, link)));
  }
  return std::nullopt;
}

// The gate on the version just read, for the ID codes that report it.
std::optional<Refusal> GateCheck(const SharedState& state) {
  if (const auto refusal = LoaderVersionGate(SelectedModel(state), state.BT_fu_version)) {
    return Refusal{*refusal, true};
  }
  return std::nullopt;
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

std::optional<Refusal> CheckApplicationMode(SharedState& state, Link& link) {
  // State 2: the PLC's ID code.
  if (const ResultCode r = CheckID_A(state, link); r != kSuccess) {
    return Refusal{StateMessage(WorkerState::IdCheck, r)};
  }
  if (ReportsLoaderVersion(state.selectedPLCID)) {
    state.BT_fu_version = read_fu_version_A(state);
    Keep(state, state.reported.loaderVersion, state.BT_fu_version);
    return GateCheck(state);
  }
  return FamilyCheck(state, link);
}

std::optional<Refusal> CheckLoaderMode(SharedState& state, Link& link) {
  if (CheckID_B(state, link) != kSuccess) return Refusal{kWrongType};
  if (!ReportsLoaderVersion(state.selectedPLCID)) return std::nullopt;
  // Only the version just read is judged; a failed read ends the run before the gate.
  if (read_fu_version_B(state) != kSuccess) return Refusal{kNoVersion};
  state.reported.loaderVersion = ReportedValue{state.BT_fu_version, true};
  return GateCheck(state);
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

}  // namespace norvane
