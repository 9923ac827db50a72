#include "app/qt/station_start.h"

#include <cstdlib>
#include <span>

#include "build_config.h"
#include "core/image_resource.h"
#include "core/model_selection.h"
#include "core/shared_state.h"
#include "frontend/image_pin.h"
#include "frontend/port_rules.h"
#include "text/sha256.h"

namespace norvane {

StationPlan PlanStation(const std::string& historyPath, std::chrono::milliseconds replugTimeout,
                        const std::optional<std::string>& expectSha256) {
  StationPlan plan;
  SharedState state;
  SelectDefaultModel(state, build::kImageBuildName);
  const ImageResource image = FindImageResource();
  const std::span<const std::uint8_t> bytes(image.bytes, image.size);
  frontend::RunSettings& run = plan.settings.run;
  run.model = state.selectedPLC;
  run.usb = frontend::PortListIsUsb(state.selectedPLC);
  run.imageName = build::kImageBuildName;
  run.historyPath = historyPath;
  run.labelled = true;
  plan.settings.replugTimeout = replugTimeout;
  plan.settings.vendorId = build::kUsbVendorId;
  const std::string sha256 = text::Sha256Hex(bytes);
  plan.header = {run.model, run.imageName, image.size, sha256, false};
  if (!run.usb) {
    plan.refusal = "The station updates the USB models only; " + run.model +
                   " is reached over a serial port.";
    return plan;
  }
  const frontend::ImagePin pin = frontend::PinOf(expectSha256, std::getenv(frontend::kPinVariable));
  if (!pin.error.empty()) {
    plan.refusal = pin.error;
    return plan;
  }
  plan.header.pinned = !pin.sha256.empty();
  plan.refusal = frontend::PinRefusal(pin, sha256, run.imageName);
  return plan;
}

}  // namespace norvane
