#include "tests/worker/worker_fixture.h"

#include "core/image_resource.h"
#include "core/model_catalogue.h"
#include "core/model_selection.h"
#include "engine/update_worker.h"

namespace norvane::testing {

void RecordingClock::SleepSeconds(unsigned seconds) {
  events_.push_back("wait:" + std::to_string(seconds));
  inner_.SleepSeconds(seconds);
}

std::span<const std::uint8_t> EmbeddedImage() {
  const ImageResource image = FindImageResource();
  return {image.bytes, image.size};
}

UpdateRun RunUpdate(UpdateSetup setup) {
  UpdateRun run;
  SharedState ownState;
  SharedState& state = setup.state != nullptr ? *setup.state : ownState;
  SelectModel(state, setup.model);
  state.selectedComPort.Set(setup.port);
  state.suppliedImage = setup.image;

  setup.plc.model = setup.model;
  setup.plc.expectedImage = setup.image ? *setup.image : EmbeddedImage();
  sim::SimLinkProvider plc(setup.plc, setup.links);
  LinkProvider& links = setup.provider != nullptr ? *setup.provider : plc;

  RecordingOperator window(state, run.events);
  if (setup.onBox) window.onBox = [&](const Box& box) { setup.onBox(state, box); };
  RecordingClock clock(plc.clock(), run.events);
  BurnParams params{&window, &state, &links, &clock};
  // Starting from 5 rather than 0 makes a reset by the worker visible in run.elapsedTime.
  Set(state.elapsedTime, 5);  // the seconds the window's timer has counted so far
  StartBurn(&params);

  run.boxes = window.boxes;
  run.timerStops = window.timerStops;
  run.startEnabled = window.startEnabled;
  run.valuesAtStart = window.valuesAtStart;
  // Taken from the simulated PLC even when setup.provider replaced it as the source of links.
  run.opens = plc.Opens();
  run.report = plc.Report();
  run.flashStatus = Get(state.flashStatus);
  run.progress = Get(state.progress);
  run.errCounter = Get(state.errCounter);
  run.totalErrCounter = Get(state.totalErrCounter);
  run.elapsedTime = Get(state.elapsedTime);
  run.linkOpenAfter = state.hSerial != nullptr;
  run.imageHeldAfter = state.hGLOBAL != nullptr;
  return run;
}

}  // namespace norvane::testing
