// The failure messages of the handshake ("State 1"), the ID check ("State 2") and the erase
// request ("State 3"), chosen by the low four bits of the operation's result code.
#pragma once

#include <string_view>

#include "protocol/result_code.h"

namespace norvane {

enum class WorkerState { Handshake = 1, IdCheck = 2, EraseRequest = 3 };

std::string_view StateMessage(WorkerState state, ResultCode result);

}  // namespace norvane
