#include "engine/worker/application_pass.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/worker/loader_version_gate.h"
#include "engine/core/model_catalogue.h"
#include "engine/worker/state_messages.h"
#include "protocol/app_mode.h"
#include "engine/core/selected_model.h"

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
};

// Family checks that refuse the wrong image for a PLC. The texts end with a blank, as the
// operator has always seen them.
constexpr VersionPair kMr5R = {"MR5-R-V4", "MR5-R-V2",
                               "MR5-R V4.xx CAN NOT downgrade to V2.xx / V3.xx ",
                               "MR5-R V2.xx / V3.xx CAN NOT upgrade to V4.xx "};
constexpr VersionPair kMr5Kw5 = {"MR5-KW5-V4", "MR5-KW5-V2",
                                 "MR5-KW5 V4.xx CAN NOT downgrade to V2.xx / V3.xx ",
                                 "MR5-KW5 V2.xx / V3.xx CAN NOT upgrade to V4.xx "};
constexpr VersionPair kPh = {"PH-V4", "PH-V3", "PH V4.xx CAN NOT downgrade to V3.xx ",
                             "PH V3.xx CAN NOT upgrade to V4.xx "};
constexpr VersionPair kQitMr5 = {"QIT-MR5-V4", "QIT-MR5-V2",
                                 "QIT-MR5 V4.xx CAN NOT downgrade to V2.xx / V3.xx ",
                                 "QIT-MR5 V2.xx / V3.xx CAN NOT upgrade to V4.xx "};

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

constexpr std::string_view kReplugPrompt =
    "Please REPLUG the USB Cable, and then press OK to continue";
constexpr std::string_view kPowerCyclePrompt =
    "Please POWER OFF=>ON the PLC, and then press OK to continue";

std::optional<std::string_view> CheckVersion(const VersionPair& pair, std::string_view model,
                                             std::uint16_t d1001) {
  if (IsVersion4(d1001)) {
    if (model != pair.v4Model) return pair.downgradeText;
  } else if (model != pair.v2Model) {
    return pair.upgradeText;
  }
  return std::nullopt;
}

std::optional<std::string_view> CheckVariant(const VariantPair& pair, std::string_view model,
                                             std::uint16_t d1148) {
  if (d1148 != 0) {
    if (model != pair.nonZeroModel) return pair.nonZeroText;
  } else if (model != pair.zeroModel) {
    return pair.zeroText;
  }
  return std::nullopt;
}


// The family check of the selected ID code: its failure message, or nothing when it passes.
std::optional<std::string_view> FamilyCheck(const WorkerRun& run) {
  SharedState& state = run.state();
  Link& link = run.link();
  const std::string_view model = SelectedModel(state);
  switch (state.selectedPLCID) {
    case 0x000C:
      if (IsMr5RFamily(READ_D1386(state, link))) {
        // D1001 is read only when an MR5-R image is selected.
        if (model != kMr5R.v4Model && model != kMr5R.v2Model) return kKw5IsNotR;
        return CheckVersion(kMr5R, model, READ_D1001(state, link));
      }
      return CheckVersion(kMr5Kw5, model, READ_D1001(state, link));
    case 0x0013: return CheckVariant(kGb, model, READ_D1148(state, link));
    case 0x0015: return CheckVariant(kHu, model, READ_D1148(state, link));
    case 0x0008: return CheckVersion(kPh, model, READ_D1001(state, link));
    case 0xA001: return CheckVersion(kQitMr5, model, READ_D1001(state, link));
    default: return std::nullopt;
  }
}

// After the accepted erase request: the USB models are re-plugged and the power-cycle models
// powered off and on, both with the link closed and reopened once the wait is over (the COM
// port by the name selected at that moment); every other model keeps its open link.
// The wait is the model's own: how long its loader takes to come up after the prompt.
void Reconnect(const WorkerRun& run) {
  const ModelFacts& model = SelectedFacts(run.state());
  const bool replug = InGroup(model, ModelGroup::UsbModels);
  if (!replug && !InGroup(model, ModelGroup::PowerCycleModels)) {
    run.clock().SleepSeconds(model.reconnectWait);
    return;
  }
  run.CloseLink();
  run.Prompt(replug ? kReplugPrompt : kPowerCyclePrompt);
  run.clock().SleepSeconds(model.reconnectWait);
  run.OpenLink();  // a failed reopen shows up as no reply to the next handshake
}

}  // namespace

PassEnd RunApplicationPass(const WorkerRun& run) {
  SharedState& state = run.state();

  // State 2: the PLC's ID code.
  if (const ResultCode r = CheckID_A(state, run.link()); r != kSuccess) {
    run.Fail(StateMessage(WorkerState::IdCheck, r));
    return PassEnd::EndRun;
  }

  if (ReportsLoaderVersion(state.selectedPLCID)) {
    state.BT_fu_version = read_fu_version_A(state);
    if (const auto refusal = LoaderVersionGate(SelectedModel(state), state.BT_fu_version)) {
      run.FailThenStopTimer(*refusal);
      return PassEnd::EndRun;
    }
  } else if (const auto mismatch = FamilyCheck(run)) {
    run.Fail(*mismatch);
    return PassEnd::EndRun;
  }

  // State 3: ask the firmware to hand over to its loader.
  if (const ResultCode r = SendErase_A(state, run.link()); r != kSuccess) {
    run.Fail(StateMessage(WorkerState::EraseRequest, r));
    return PassEnd::EndRun;
  }

  Reconnect(run);
  return PassEnd::NextPass;
}

}  // namespace norvane
