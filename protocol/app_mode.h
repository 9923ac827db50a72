// Application-mode operations: Modbus ASCII frames to the PLC's running firmware.
#pragma once

#include <cstdint>

#include "core/shared_state.h"
#include "link/link.h"
#include "protocol/result_code.h"

namespace norvane {

void DummyComm(SharedState& state, Link& link);
ResultCode ConfirmComm(SharedState& state, Link& link);
// Keeps the ID code of every reply with status 6 in state.reported.idCode, refused or not.
ResultCode CheckID_A(SharedState& state, Link& link);
std::uint16_t READ_D1386(SharedState& state, Link& link);
std::uint16_t READ_D1001(SharedState& state, Link& link);
std::uint16_t READ_D1148(SharedState& state, Link& link);
std::uint8_t read_fu_version_A(SharedState& state);  // works on state.hSerial
ResultCode SendErase_A(SharedState& state, Link& link);

}  // namespace norvane
