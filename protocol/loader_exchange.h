// Conventions shared by the loader commands and the block transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/exchange.h"

namespace norvane {

inline constexpr std::uint8_t kAck = 0x06;  // every accepted loader reply begins with it
inline constexpr std::uint8_t kEot = 0x04;  // closes the erase and the transfer

// The rules of every loader exchange: the retry rule and the reply ledger.
inline constexpr ExchangeRules kLoaderRules{.loader = true};

// A loader reply of the expected length whose first byte is ACK.
inline bool Acknowledged(std::span<const std::uint8_t> reply, std::size_t countRead) {
  return countRead == reply.size() && reply[0] == kAck;
}

inline Verdict AcceptAck(std::span<std::uint8_t> reply, std::size_t countRead) {
  return Acknowledged(reply, countRead) ? Verdict::Accept : Verdict::ReadFailure;
}

}  // namespace norvane
