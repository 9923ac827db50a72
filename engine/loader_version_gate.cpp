#include "engine/loader_version_gate.h"

#include "core/model_catalogue.h"

namespace norvane {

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

}  // namespace

bool ReportsLoaderVersion(std::uint16_t idCode) {
  switch (idCode) {
    case 0x3000: case 0x3010: case 0x0020: case 0xA00B: case 0x3020: case 0x0022: return true;
    default: return false;
  }
}

std::optional<std::string_view> LoaderVersionGate(std::string_view model, std::uint8_t version) {
  for (const Gate& gate : kGates) {
    if (!IsOneOf(model, gate.models)) continue;
    if (version > gate.passesAbove) return std::nullopt;
    return version == gate.knownOldVersion ? gate.knownOldText : kUnknownVersion;
  }
  return std::nullopt;
}

}  // namespace norvane
