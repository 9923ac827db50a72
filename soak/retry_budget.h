// The longest virtual time an update may take under the protocol's retry rule, from what the
// run did: how many handshake passes it made, and the erase steps and blocks of its image.
//
// One exchange makes at most 11 attempts (five failures of one kind, six of the other), each a
// write of at most 3000 ms and a read of at most 3000 ms; the erase request may add a follow-up
// write to each attempt. A pass wakes the line (five writes and ten reads of 200 ms), makes the
// handshake, up to four more exchanges of either mode (ID, two register reads or the version,
// the update request), the erase request, and waits at most 5 s after a prompt. The loader's
// erase has N steps and a closing byte, the transfer M blocks and an end: one exchange each.
#pragma once

#include <chrono>
#include <cstdint>

namespace norvane::soak {

std::chrono::microseconds RetryBudget(int passes, std::uint32_t eraseSteps, std::uint32_t blocks);

}  // namespace norvane::soak
