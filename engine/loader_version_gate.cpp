#include "engine/loader_version_gate.h"

namespace norvane {

namespace {

constexpr std::string_view kUnknownVersion =
    "The bootloader version is unknown, do not support AIO FW update";

struct Gate {
  LoaderGate gate;
  std::uint8_t passesAbove;      // the gate passes for versions greater than this
  std::uint8_t knownOldVersion;  // the one failing version that has a message of its own
  std::string_view knownOldText;
};

constexpr Gate kGates[] = {
    {LoaderGate::FromV10, 0x0F, 0x09,
     "The bootloader version is V0.9, do not support AIO FW update"},
    {LoaderGate::FromV12, 0x11, 0x10,
     "The bootloader version is V1.0, do not support AIO FW update"},
};

}  // namespace

std::optional<std::string_view> LoaderVersionGate(LoaderGate gate, std::uint8_t version) {
  for (const Gate& g : kGates) {
    if (g.gate != gate) continue;
    if (version > g.passesAbove) return std::nullopt;
    return version == g.knownOldVersion ? g.knownOldText : kUnknownVersion;
  }
  return std::nullopt;
}

}  // namespace norvane
