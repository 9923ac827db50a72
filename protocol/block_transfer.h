// The firmware block transfer and its CRC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/shared_state.h"
#include "link/link.h"
#include "protocol/result_code.h"

namespace norvane {

// 0 when every block and the end of transfer were acknowledged, 22 on a flash write error,
// 16 when the loader stopped acknowledging.
ResultCode SendFW(SharedState& state, Link& link);

// CRC-16/XMODEM, table driven.
std::uint16_t CRC(const std::uint8_t* data, std::size_t length);

}  // namespace norvane
