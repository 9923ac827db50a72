// The facts of one PLC model as the simulated PLC plays it: its ID codes, how it is reached,
// how its loader erases and how large its blocks are. Kept apart from the host's own tables on
// purpose, so that a mistake in those is not repeated here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::sim {

// How the PLC gets from the accepted erase request into its loader.
enum class Reconnect {
  Replug,      // USB models: after the operator re-plugs the cable (the host reopens the port)
  PowerCycle,  // after the operator powers it off and on (the host reopens the port)
  BySelf,      // every other COM model: at once, on the open line
};

struct SimModel {
  std::string name;
  std::uint16_t idCode = 0;  // the catalogue's code, reported in application mode
  bool usb = false;
  bool aio = false;       // application-mode frames carry target byte 0x5B
  bool sector4k = false;  // last 4096 bytes neither erased nor sent
  Reconnect reconnect = Reconnect::BySelf;
  unsigned blockSize = 128;  // 256 or 128 data bytes per block
  // The registers the host's model checks read, as this model holds them: values that pass
  // the checks of the model.
  std::uint16_t d1386 = 0;
  std::uint16_t d1001 = 0;
  std::uint16_t d1148 = 0;

  // The ID code its loader reports: the full code for USB models, bit 15 cleared otherwise.
  std::uint16_t LoaderId() const;
  // The number of "ERASE" steps for an image of `length` bytes.
  std::uint32_t EraseSteps(std::uint32_t length) const;
  // The number of image bytes sent for an image of `length` bytes.
  std::uint32_t TransferLength(std::uint32_t length) const;
  // The number of blocks for an image of `length` bytes.
  std::uint32_t Blocks(std::uint32_t length) const;
  // Expected frame length of a block: 261 or 133.
  unsigned FrameLength() const { return blockSize + 5; }
};

// The model of this name, or nothing for a name no PLC has.
std::optional<SimModel> FindSimModel(std::string_view name);

// The 32 names by name, as the command line lists them, for --list-models, --help and errors.
std::string SimModelNames();

}  // namespace norvane::sim
