#include "protocol/app_failure_code.h"

#include <cstddef>

namespace norvane {

namespace {

constexpr std::size_t kStatusPos = 5;
constexpr std::size_t kClassPos = 6;
constexpr std::size_t kCodePos = 7;
constexpr std::uint8_t kExceptionStatus = 0x15;

// Codes per operation, in the order ConfirmComm, CheckID_A, SendErase_A.
struct Codes {
  ResultCode byExchange[3];
};

constexpr Codes kNoExceptionReply = {{24, 24, 24}};
constexpr Codes kClass1 = {{22, 23, 23}};  // ConfirmComm: the PLC is in run mode
constexpr Codes kOtherClass = {{23, 23, 23}};
// Class 2, by exception code 1 to 4; any other code gives kClass2Other.
constexpr Codes kClass2ByCode[4] = {
    {{17, 21, 21}},
    {{18, 18, 21}},
    {{21, 19, 19}},
    {{21, 21, 20}},
};
constexpr Codes kClass2Other = {{21, 21, 21}};

const Codes& CodesFor(std::span<const std::uint8_t> reply) {
  if (reply.size() <= kCodePos || reply[kStatusPos] != kExceptionStatus) return kNoExceptionReply;
  switch (reply[kClassPos]) {
    case 1: return kClass1;
    case 2: {
      const std::uint8_t code = reply[kCodePos];
      return (code >= 1 && code <= 4) ? kClass2ByCode[code - 1] : kClass2Other;
    }
    default: return kOtherClass;
  }
}

}  // namespace

ResultCode ExhaustedResult(std::span<const std::uint8_t> reply, AppExchange exchange) {
  return CodesFor(reply).byExchange[static_cast<std::size_t>(exchange)];
}

}  // namespace norvane
