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
ResultCode SendUpdate(SharedState& state, Link& link);

}  // namespace norvane
