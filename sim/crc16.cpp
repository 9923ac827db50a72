#include "sim/crc16.h"

#include <array>

namespace norvane::sim {

namespace {

// One byte through the register bit by bit: the definition of CRC-16/XMODEM.
std::uint16_t ShiftByte(std::uint16_t crc, std::uint8_t byte) {
  crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
  for (int bit = 0; bit < 8; ++bit) {
    crc = (crc & 0x8000) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                              : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

// The per-byte steps, worked out from that definition once (a soak of thousands of updates
// spends its time here otherwise).
const std::array<std::uint16_t, 256>& Steps() {
  static const std::array<std::uint16_t, 256> steps = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) t[i] = ShiftByte(0, static_cast<std::uint8_t>(i));
    return t;
  }();
  return steps;
}

}  // namespace

std::uint16_t Crc16Xmodem(std::span<const std::uint8_t> data) {
  const auto& steps = Steps();
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : data) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ steps[((crc >> 8) ^ byte) & 0xFF]);
  }
  return crc;
}

}  // namespace norvane::sim
