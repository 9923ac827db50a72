#include "engine/identify_plc.h"

#include <optional>
#include <utility>

#include "engine/model_checks.h"
#include "engine/state_messages.h"
#include "engine/update_worker.h"
#include "engine/worker_run.h"
#include "protocol/app_mode.h"

namespace norvane {

namespace {

PlcFound FoundBy(ResultCode handshake) {
  switch (handshake) {
    case ApplicationMode: return PlcFound::Application;
    case BootloaderMode: return PlcFound::Loader;
    case kRunMode: return PlcFound::RunMode;
    case kNoReply: return PlcFound::Silent;
    default: return PlcFound::Refused;
  }
}

}  // namespace

Identification IdentifyPlc(SharedState& state, LinkProvider& links) {
  Identification id;
  state.reported = {};
  // The update would end on its image before it opened the link; the PLC is still looked at.
  std::optional<std::string> refusal = ImageRefusal(state);

  OpenResult opened = OpenSelectedLink(state, links);
  if (!opened.link) {
    id.message = refusal ? *refusal : CannotOpenText(state);
    id.reason = std::move(opened.reason);
    return id;
  }
  state.hSerial = std::move(opened.link);
  Link& link = *state.hSerial;

  DummyComm(state, link);
  id.handshake = ConfirmComm(state, link);
  id.found = FoundBy(id.handshake);
  if (id.found == PlcFound::Silent && state.reported.handshakeBytes > 0) {
    id.found = PlcFound::NoReply;
  }
  std::optional<Refusal> check;
  if (id.found == PlcFound::Application) {
    check = CheckApplicationMode(state, link);
  } else if (id.found == PlcFound::Loader) {
    check = CheckLoaderMode(state, link);
  } else if (!refusal) {
    refusal = std::string(StateMessage(WorkerState::Handshake, id.handshake));
  }
  state.hSerial.reset();

  if (!refusal && check) refusal = std::string(check->text);
  id.report = state.reported;
  id.mayWrite = !refusal;
  if (refusal) id.message = std::move(*refusal);
  return id;
}

}  // namespace norvane
