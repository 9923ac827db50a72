// CRC-16/XMODEM computed bit by bit: the simulated PLC's own check of each block, written
// independently of the host's table-driven one.
#pragma once

#include <cstdint>
#include <span>

namespace norvane::sim {

std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> data);

}  // namespace norvane::sim
