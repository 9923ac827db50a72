// A fixed ASCII text as the bytes handed to the link.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace norvane {

inline std::span<const std::uint8_t> AsciiBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace norvane
