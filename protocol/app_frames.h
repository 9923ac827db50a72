// Every application-mode request, exactly as it is written to the link: ":", address 00, the
// function, the data bytes, the LRC written out, CR LF. Nothing computes an LRC when sending.
#pragma once

#include <cstddef>
#include <string_view>

namespace norvane {

// The function 0x64 requests whose target byte follows the model: 0x5B for the AIO models,
// 0x59 for every other model.
struct TargetFrames {
  std::string_view handshake;      // sub-command 01 (ConfirmComm)
  std::string_view checkId;        // sub-command "ID" (CheckID_A)
  std::string_view erase;          // sub-command "ERASE" (SendErase_A)
  std::string_view eraseFollowUp;  // sub-command 06, after the acknowledged "ERASE"
};

inline constexpr TargetFrames kTarget59Frames = {
    ":006401590141\r\n",
    ":006401594944B5\r\n",
    ":006401594552415345D2\r\n",
    ":00640159063C\r\n",
};

inline constexpr TargetFrames kTarget5BFrames = {
    ":0064015B013F\r\n",
    ":0064015B4944B3\r\n",
    ":0064015B4552415345D0\r\n",
    ":0064015B063A\r\n",
};

inline constexpr std::string_view kWakeUpFrame = ":007F81\r\n";             // function 0x7F
inline constexpr std::string_view kReadD1386Frame = ":0003156A00017D\r\n";  // 0x1000 + 1386
inline constexpr std::string_view kReadD1001Frame = ":000313E9000100\r\n";  // 0x1000 + 1001
inline constexpr std::string_view kReadD1148Frame = ":0003147C00016C\r\n";  // 0x1000 + 1148
// Sub-command 05 always carries target byte 0x59, whatever the model.
inline constexpr std::string_view kFuVersionFrame = ":00640159053D\r\n";

// Reply lengths: ":", the hexadecimal digits, CR LF.
inline constexpr std::size_t kFunction64ReplyLength = 19;  // 8 bytes: 16 digits
inline constexpr std::size_t kFunction03ReplyLength = 15;  // 6 bytes: 12 digits
inline constexpr std::size_t kWakeUpReadLength = 11;       // wake-up reads, never decoded

}  // namespace norvane
