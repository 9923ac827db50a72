// The one-byte result of a protocol operation.
#pragma once

#include <cstdint>

namespace norvane {

using ResultCode = std::uint8_t;

inline constexpr ResultCode kSuccess = 0;
inline constexpr ResultCode ApplicationMode = 5;    // ConfirmComm: the PLC runs its firmware
inline constexpr ResultCode BootloaderMode = 6;     // ConfirmComm: the PLC runs its loader
inline constexpr ResultCode kLoaderExhausted = 16;  // a loader exchange ran out of attempts
inline constexpr ResultCode kFlashWriteError = 22;  // SendFW: the loader answered 0x16
inline constexpr ResultCode kRunMode = 22;  // ConfirmComm: exception class 1, the PLC is in RUN
inline constexpr ResultCode kNoReply = 24;  // application mode: no exception reply at all

}  // namespace norvane
