#include "engine/model_checks.h"

#include <array>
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

using enum FamilyCheck;
using enum Variant;

// Bits 4 to 7 of D1001 hold the major version; 4 or more is version 4 or later.
Variant VersionOf(std::uint16_t d1001) { return (d1001 & 0xF0) > 0x3F ? V4 : BelowV4; }

Variant D1148VariantOf(std::uint16_t d1148) { return d1148 != 0 ? D1148Set : D1148Zero; }

// The MR5 family that D1386 names: 16696 and 16695 are MR5-R, any other value (0 included)
// MR5-KW5.
FamilyCheck Mr5FamilyOf(std::uint16_t d1386) {
  return d1386 == 16696 || d1386 == 16695 ? Mr5R : Mr5Kw5;
}

// What the texts say of one member of a family: the refusal when the PLC is this member and
// the image of another model is selected, and how a version family names this member's
// firmware.
struct MemberTexts {
  FamilyCheck family;
  Variant variant;
  std::string_view refusal;
  std::string_view generation;
};

// The version texts end with a blank, as the operator has always seen them.
constexpr MemberTexts kMemberTexts[] = {
    {Mr5R, V4, "MR5-R V4.xx CAN NOT downgrade to V2.xx / V3.xx ", "V4.xx"},
    {Mr5R, BelowV4, "MR5-R V2.xx / V3.xx CAN NOT upgrade to V4.xx ", "V2.xx / V3.xx"},
    {Mr5Kw5, V4, "MR5-KW5 V4.xx CAN NOT downgrade to V2.xx / V3.xx ", "V4.xx"},
    {Mr5Kw5, BelowV4, "MR5-KW5 V2.xx / V3.xx CAN NOT upgrade to V4.xx ", "V2.xx / V3.xx"},
    {Ph, V4, "PH V4.xx CAN NOT downgrade to V3.xx ", "V4.xx"},
    {Ph, BelowV4, "PH V3.xx CAN NOT upgrade to V4.xx ", "V3.xx"},
    {QitMr5, V4, "QIT-MR5 V4.xx CAN NOT downgrade to V2.xx / V3.xx ", "V4.xx"},
    {QitMr5, BelowV4, "QIT-MR5 V2.xx / V3.xx CAN NOT upgrade to V4.xx ", "V2.xx / V3.xx"},
    {Gb, D1148Set, "Check PLC, 12GB5 is different than 58GB5", ""},
    {Gb, D1148Zero, "Check PLC, 58GB5 is different than 12GB5", ""},
    {Hu, D1148Set, "Check PLC, 12HU is different than 46HU", ""},
    {Hu, D1148Zero, "Check PLC, 46HU is different than 12HU", ""},
};

constexpr const MemberTexts* FindTexts(FamilyCheck family, Variant variant) {
  for (const MemberTexts& texts : kMemberTexts) {
    if (texts.family == family && texts.variant == variant) return &texts;
  }
  return nullptr;
}

// Every family has the texts of both of its members.
constexpr bool EveryMemberHasTexts() {
  for (const FamilyCheck family : {Mr5R, Mr5Kw5, Gb, Hu, Ph, QitMr5}) {
    const bool d1148 = RegistersOf(family) == FamilyRegisters::D1148;
    const std::array variants = d1148 ? std::array{D1148Zero, D1148Set} : std::array{BelowV4, V4};
    for (const Variant variant : variants) {
      const MemberTexts* texts = FindTexts(family, variant);
      if (texts == nullptr || texts->refusal.empty() || d1148 != texts->generation.empty()) {
        return false;
      }
    }
  }
  return true;
}
static_assert(EveryMemberHasTexts(), "every member of a family has its refusal and generation");

const MemberTexts& TextsOf(FamilyCheck family, Variant variant) {
  static constexpr MemberTexts kNone{NoFamily, NoVariant, "", ""};
  const MemberTexts* texts = FindTexts(family, variant);
  return texts != nullptr ? *texts : kNone;
}

// The name of the model that is member `variant` of `family`.
std::string MemberName(FamilyCheck family, Variant variant) {
  return ModelRowFacts(FamilyMemberRow(family, variant)).name;
}

constexpr std::string_view kKw5IsNotR = "Check PLC, MR5-KW5 is different than MR5-R";

// The loader's own refusals.
constexpr std::string_view kWrongType = "PLC type is WRONG";
constexpr std::string_view kNoVersion = "PLC DOES NOT respond to the version read";

// Keeps a value just read in its slot of the report and hands it on to the check. An exhausted
// read leaves errCounter at the failure limit; one that got its reply leaves it below.
std::uint16_t Keep(SharedState& state, std::optional<ReportedValue>& slot, std::uint16_t value) {
  const bool answered = state.hSerial &&
                        Get(state.errCounter) < static_cast<int>(kExchangeFailureLimit);
  slot = ReportedValue{value, answered};
  return value;
}

// The family check of the selected row: its refusal, or nothing when it passes. The registers
// name the member of the family that the PLC is; the check passes when that is the selected
// model.
std::optional<Refusal> RunFamilyCheck(SharedState& state, Link& link) {
  PlcReport& seen = state.reported;
  const ModelFacts& selected = SelectedFacts(state);
  FamilyCheck plcFamily = selected.family;
  Variant plcVariant = NoVariant;
  switch (RegistersOf(selected.family)) {
    case FamilyRegisters::None: return std::nullopt;
    case FamilyRegisters::D1386ThenD1001:
      plcFamily = Mr5FamilyOf(Keep(state, seen.d1386, READ_D1386(state, link)));
      // An MR5-R PLC with an image outside its family: D1001 is not read.
      if (plcFamily == Mr5R && selected.family != Mr5R) return Refusal{kKw5IsNotR};
      plcVariant = VersionOf(Keep(state, seen.d1001, READ_D1001(state, link)));
      break;
    case FamilyRegisters::D1001:
      plcVariant = VersionOf(Keep(state, seen.d1001, READ_D1001(state, link)));
      break;
    case FamilyRegisters::D1148:
      plcVariant = D1148VariantOf(Keep(state, seen.d1148, READ_D1148(state, link)));
      break;
  }
  if (selected.family == plcFamily && selected.variant == plcVariant) return std::nullopt;
  return Refusal{TextsOf(plcFamily, plcVariant).refusal};
}

// The gate of the selected row on the version just read.
std::optional<Refusal> GateCheck(const SharedState& state) {
  if (const auto refusal = LoaderVersionGate(SelectedFacts(state).gate, state.BT_fu_version)) {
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

// The version family the checks of `selected` judged D1001 in, given what D1386 said.
std::optional<FamilyCheck> JudgedVersionFamily(const ModelFacts& selected,
                                               const PlcReport& report) {
  switch (RegistersOf(selected.family)) {
    case FamilyRegisters::D1386ThenD1001:
      if (!report.d1386) return std::nullopt;
      return Mr5FamilyOf(report.d1386->value);
    case FamilyRegisters::D1001: return selected.family;
    case FamilyRegisters::None:
    case FamilyRegisters::D1148: break;
  }
  return std::nullopt;
}

std::string_view Generation(FamilyCheck family, std::uint16_t d1001) {
  return TextsOf(family, VersionOf(d1001)).generation;
}

// The catalogue names of the models whose firmware (or loader) reports `id` in `mode`, joined
// with " or ".
std::string ModelsReporting(std::uint16_t id, IdMode mode) {
  std::string names;
  for (int row = 0; row < kModelCount; ++row) {
    const ModelFacts& model = ModelRowFacts(row);
    if (ReportedCode(model, mode) != id) continue;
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
  if (SelectedFacts(state).reportsLoaderVersion) {
    state.BT_fu_version = read_fu_version_A(state);
    Keep(state, state.reported.loaderVersion, state.BT_fu_version);
    return GateCheck(state);
  }
  return RunFamilyCheck(state, link);
}

std::optional<Refusal> CheckLoaderMode(SharedState& state, Link& link) {
  if (CheckID_B(state, link) != kSuccess) return Refusal{kWrongType};
  if (!SelectedFacts(state).reportsLoaderVersion) return std::nullopt;
  // Only the version just read is judged; a failed read ends the run before the gate.
  if (read_fu_version_B(state) != kSuccess) return Refusal{kNoVersion};
  state.reported.loaderVersion = ReportedValue{state.BT_fu_version, true};
  return GateCheck(state);
}

std::vector<Reading> ReadingsOf(const ModelFacts& selected, const PlcReport& report) {
  std::vector<Reading> readings;
  if (report.d1386) {
    readings.push_back({"D1386", *report.d1386,
                        Mr5FamilyOf(report.d1386->value) == Mr5R ? "MR5-R family"
                                                                 : "MR5-KW5 family"});
  }
  if (report.d1001) {
    const std::optional<FamilyCheck> family = JudgedVersionFamily(selected, report);
    readings.push_back({"D1001", *report.d1001,
                        family ? std::string(Generation(*family, report.d1001->value)) : ""});
  }
  if (report.d1148) {
    std::string meaning;
    if (RegistersOf(selected.family) == FamilyRegisters::D1148) {
      meaning = MemberName(selected.family, D1148VariantOf(report.d1148->value));
    }
    readings.push_back({"D1148", *report.d1148, meaning});
  }
  if (report.loaderVersion) {
    readings.push_back({"loader version", *report.loaderVersion,
                        LoaderVersionText(report.loaderVersion->value)});
  }
  return readings;
}

std::string ReportedModel(const ModelFacts& selected, const PlcReport& report) {
  // The registers name the variant or the generation among the models of one ID code.
  if (const std::optional<FamilyCheck> family = JudgedVersionFamily(selected, report)) {
    if (report.d1001) return MemberName(*family, VersionOf(report.d1001->value));
    if (report.d1386) return FamilyMemberNames(*family);
  }
  if (RegistersOf(selected.family) == FamilyRegisters::D1148 && report.d1148) {
    return MemberName(selected.family, D1148VariantOf(report.d1148->value));
  }
  if (report.idCode) return ModelsReporting(*report.idCode, IdMode::Application);
  if (report.loaderIdCode) return ModelsReporting(*report.loaderIdCode, IdMode::Loader);
  return {};
}

std::string ReportedVersion(const ModelFacts& selected, const PlcReport& report) {
  if (report.d1001) {
    if (const std::optional<FamilyCheck> family = JudgedVersionFamily(selected, report)) {
      return std::string(Generation(*family, report.d1001->value));
    }
  }
  if (report.loaderVersion) return "loader " + LoaderVersionText(report.loaderVersion->value);
  return {};
}

}  // namespace norvane
