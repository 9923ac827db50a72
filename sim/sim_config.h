// What the simulated PLC plays in one run: the model, its registers and loader version, the
// mode it starts in, the image length it expects, and the faults it injects.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::sim {

enum class PlcMode { Application, Loader };

// Every kind of request the PLC can receive, in both modes.
enum class Request : int {
  WakeUp,         // ":007F81"
  Handshake,      // sub-command 0x01
  AppId,          // sub-command "ID"
  ReadD1386,      // function 0x03 at 0x156A
  ReadD1001,      // function 0x03 at 0x13E9
  ReadD1148,      // function 0x03 at 0x147C
  AppVersion,     // sub-command 0x05
  AppErase,       // sub-command "ERASE"
  EraseFollowUp,  // sub-command 0x06
  LoaderId,       // "ID"
  LoaderVersion,  // "VERSION"
  LoaderErase,    // one "ERASE" step
  EraseClose,     // 0x04 closing the erase
  Update,         // "UPDATE"
  Block,          // one block frame (every attempt counts)
  EndOfTransfer,  // 0x04 after the last block
};
inline constexpr int kRequestKinds = 16;

// A short name for messages and command-line options ("handshake", "loader-erase", ...).
std::string_view RequestName(Request request);
std::optional<Request> RequestFromName(std::string_view name);

// What happens to the reply of a request that a fault rule matches.
enum class FaultKind {
  Drop,          // processed, but the reply (or ACK) is lost on the way
  Exception,     // Modbus exception reply (status 0x15, class, code); refused, not processed
  WrongAck,      // a loader reply whose first byte is `ackByte` instead of 0x06; not processed
  LowerCaseHex,  // hexadecimal digits of the reply in lower case
  WrongLrc,      // the reply's LRC off by one
  Short,         // only the first `shortLength` bytes of the reply (0: half of it)
  Garbage,       // `garbage` bytes before the reply
  Stray,         // `garbage` bytes at once, the reply itself `delay` after them, as a stray
                 // byte on the line puts them ahead of a PLC that answers later; the stray
                 // bytes come also when the reply is lost
  Split,         // the reply byte by byte, `delay` between two bytes
  Late,          // the reply `delay` after the request
  HangUp,        // no reply: the PLC closes its end (cable pulled, PLC reset)
};

// One fault: applies to the occurrences first .. first + count - 1 (1-based, every attempt
// counts) of requests of one kind; count 0 means every occurrence from `first` on.
struct FaultRule {
  Request request = Request::Handshake;
  FaultKind kind = FaultKind::Drop;
  int first = 1;
  int count = 1;
  std::chrono::microseconds delay{0};   // Late, Split; Stray: the gap behind the stray bytes
  std::uint8_t exceptionClass = 2;      // Exception
  std::uint8_t exceptionCode = 1;       // Exception
  std::uint8_t ackByte = 0x15;          // WrongAck
  std::size_t shortLength = 0;          // Short
  std::vector<std::uint8_t> garbage{};  // Garbage, Stray; empty: a few bytes that are no reply
  bool comesBack = false;               // HangUp: the PLC is there again at the next open
  bool afterReply = false;              // HangUp: the reply goes out first, the end closes
                                        // `delay` after it
};

// A fault on one block of the transfer, chosen by its 0-based index.
struct BlockFault {
  int index = 0;
  int naks = 0;             // answer the first `naks` attempts with NAK (0x15)
  bool flashError = false;  // answer every attempt with 0x16 (flash write error)
};

struct SimConfig {
  std::string model = "BT600";
  PlcMode startMode = PlcMode::Application;

  // Reported ID codes; unset: what the model reports (see sim_model.h).
  std::optional<std::uint16_t> appId;
  std::optional<std::uint16_t> loaderId;
  // Register values; unset: values that pass the checks of the model.
  std::optional<std::uint16_t> d1386, d1001, d1148;
  // The two VERSION bytes of the loader, and the status byte for sub-command 0x05 (unset: the
  // version the two bytes carry).
  std::uint8_t versionByte1 = 0x01;
  std::uint8_t versionByte2 = 0x20;
  std::optional<std::uint8_t> appVersion;

  // The image the host is expected to send: its length decides the ERASE steps, the blocks and
  // the filler. When `expectedImage` is set its length is used and the received bytes are
  // compared with it; the bytes must outlive the simulated PLC.
  std::optional<std::uint32_t> imageLength;
  std::optional<std::span<const std::uint8_t>> expectedImage;

  bool silent = false;  // answers nothing at all
  std::vector<FaultRule> faults;
  std::vector<BlockFault> blockFaults;

  // Pace the line at its real rate: 10 bits per byte at the current baud, both directions.
  bool pace = false;
};

inline constexpr std::uint32_t kDefaultImageLength = 2'076'672;

// The image length the configuration expects.
std::uint32_t ExpectedImageLength(const SimConfig& config);

// The fault of a PLC in run mode: exception class 1 to every handshake.
FaultRule RunModeFault();

// Named constructors for the fault rules. Each applies to the occurrences `first` ..
// first + count - 1 of `request`; kEveryOccurrence as `count` means every one from `first` on.
inline constexpr int kEveryOccurrence = 0;
namespace Fault {
using std::chrono::microseconds;
// Kinds without a value of their own: Drop, LowerCaseHex, WrongLrc (and any kind at its
// defaults).
FaultRule Of(Request request, FaultKind kind, int first = 1, int count = 1);
FaultRule Drop(Request request, int first = 1, int count = 1);
FaultRule Late(Request request, microseconds delay, int first = 1, int count = 1);
FaultRule Split(Request request, microseconds gap, int first = 1, int count = 1);
FaultRule Exception(Request request, std::uint8_t exceptionClass, std::uint8_t exceptionCode,
                    int first = 1, int count = 1);
FaultRule WrongAck(Request request, std::uint8_t ackByte, int first = 1, int count = 1);
FaultRule Short(Request request, std::size_t length, int first = 1, int count = 1);
// `bytes` ahead of the reply; empty: a few bytes that are no reply.
FaultRule Garbage(Request request, std::vector<std::uint8_t> bytes = {}, int first = 1,
                  int count = 1);
// The PLC closes its end at that occurrence; with `comesBack` it is there at the next open.
FaultRule HangUp(Request request, int occurrence, bool comesBack);
// `bytes` ahead of the real reply at that occurrence, as a stray byte on the line would put
// them there; with a `gap`, the real reply follows that much later.
FaultRule StrayAhead(Request request, int occurrence, std::vector<std::uint8_t> bytes,
                     microseconds gap = microseconds(0));
}  // namespace Fault

}  // namespace norvane::sim
