// Modbus ASCII as the PLC's firmware speaks it: the request texts it knows and the replies it
// frames.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_config.h"

namespace norvane::sim {

struct KnownRequest {
  Request request;
  std::uint8_t target;  // 0x59 or 0x5B; 0 for the frames that carry none
};

// The request whose text (from ":" up to, not including, CR LF) is exactly `text`.
std::optional<KnownRequest> IdentifyRequest(std::string_view text);

// ":" + the bytes and their LRC in upper-case hexadecimal + CR LF.
std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> bytes);

// Bytes as a reader can see them in a message: printable ASCII as it is, others as \xNN.
std::string Printable(std::span<const std::uint8_t> bytes, std::size_t limit = 40);

}  // namespace norvane::sim
