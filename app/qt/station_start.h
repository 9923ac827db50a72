// What the station window is built from: the settings of its run (the build's model and
// embedded image, the history, the re-plug limit) and its header's facts, with the refusal of
// the image by the pin, checked before any device event is watched.
#pragma once

#include <optional>
#include <string>

#include "app/qt/station_window.h"
#include "app/qt/window_station.h"

namespace norvane {

struct StationPlan {
  WindowStationSettings settings;  // `links` left to the caller
  StationHeader header;
  std::string refusal;  // why the station may not run (the model, the pin); empty when it may
};

// `historyPath` is where each update is recorded; `expectSha256` is --expect-sha256 (the
// variable is read when it is not given).
StationPlan PlanStation(const std::string& historyPath, std::chrono::milliseconds replugTimeout,
                        const std::optional<std::string>& expectSha256);

}  // namespace norvane
