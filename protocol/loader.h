// Loader operations: bare ASCII commands answered by single acknowledgement bytes.
#pragma once

#include "core/shared_state.h"
#include "link/link.h"
#include "protocol/result_code.h"

namespace norvane {

// Keeps the ID code of every acknowledged reply in state.reported.loaderIdCode, refused or not.
ResultCode CheckID_B(SharedState& state, Link& link);
ResultCode read_fu_version_B(SharedState& state);  // works on state.hSerial
ResultCode SendErase_B(SharedState& state, Link& link);
// The ACK of "UPDATE" counts once the line has stayed quiet after it for the standard read
// time-out (WaitForQuietLine); only then is the line switched to the transfer profile.
ResultCode SendUpdate(SharedState& state, Link& link);

}  // namespace norvane
