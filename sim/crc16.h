// CRC-16/XMODEM, its per-byte steps derived from the bitwise definition: the simulated PLC's
// own check of each block, independent of the host's written-out table.
#pragma once

#include <cstdint>
#include <span>

namespace norvane::sim {

std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> data);

}  // namespace norvane::sim
