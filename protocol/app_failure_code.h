// The failure code of an exhausted application-mode exchange, derived from the last reply.
#pragma once

#include <cstdint>
#include <span>

#include "protocol/result_code.h"

namespace norvane {

// The operations whose exhausted result is derived; each reads the table's codes differently.
enum class AppExchange { ConfirmComm, CheckID_A, SendErase_A };

// Reads positions 5, 6 and 7 of a 19-byte reply buffer as the last read left it: status,
// exception class and exception code after a decoded reply, raw characters or zeros otherwise.
// 24: no exception reply (status not 0x15).
ResultCode ExhaustedResult(std::span<const std::uint8_t> reply, AppExchange exchange);

}  // namespace norvane
