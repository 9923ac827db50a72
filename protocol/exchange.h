// The exchange retry rule shared by every request/reply exchange with the PLC.
//
// One exchange writes a request and reads a reply of fixed length, and repeats both until the
// operation accepts a reply or one of the two failure counts (writes, reads) reaches its limit.
// errCounter shows the count of the kind that failed last (and, while a read is pending, the
// read failures so far); totalErrCounter grows by one for every failure of either kind.
// A reply answers the frame written last: whatever is waiting when a frame is about to be
// written arrived before it. An application-mode exchange drops it unread before every write,
// a retry's included; a loader exchange holds it to the reply ledger (ExchangeRules::loader).
// Attempts follow each other at once; the only waiting is inside the link's time-outs, and, for
// the loader's replies, in the late-reply wait and the quiet line after a refused reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/shared_state.h"
#include "link/link.h"
#include "protocol/function_ref.h"

namespace norvane {

// How an operation judges one reply.
enum class Verdict {
  Accept,        // the exchange succeeds
  ReadFailure,   // count the read as failed and send the request again
  WriteFailure,  // count a write failure (an operation's own follow-up write came up short)
  Stop,          // end the exchange at once, counting nothing; the operation decides the result
};

enum class ExchangeEnd {
  Accepted,
  Stopped,
  Exhausted,
  OutOfStep,  // a loader exchange found bytes that no frame was owed (ExchangeRules::loader)
};

// Failures of one kind that end an exchange: the sixth write failure or the sixth read failure.
inline constexpr std::uint8_t kExchangeFailureLimit = 6;

// What an exchange does beyond the retry rule.
struct ExchangeRules {
  // 6 for every exchange except the single-attempt erase steps of the 4 KiB-sector loaders,
  // which give up at the first failure.
  std::uint8_t failureLimit = kExchangeFailureLimit;
  // Loader exchanges: the reply ledger. A loader's reply is unnumbered (one byte for most
  // frames), so it cannot say which frame it answers; what keeps replies and frames in step is
  // that the PLC sends exactly one reply to each frame. Every frame written is owed its reply's
  // length, and every byte received is counted against what is owed:
  //  - a reply still incomplete at its time-out gets the late-reply wait before the frame is
  //    written again, and what arrives in it counts for the attempt it answers; a reply that
  //    has not come by then (10 s after its frame; the PLC answers within 3 s) is written off,
  //    so that before every write nothing is owed any more;
  //  - a whole reply that is refused (a NAK, a wrong ID) may have been an earlier frame's,
  //    taken in this one's place after a stray byte stood in for that frame's reply: before
  //    the frame goes out again, the line must stay quiet for one standard read time-out (as
  //    long as the PLC may take to answer), and a byte in that time is one no frame was owed;
  //  - a byte waiting before a write is therefore one that no frame was owed: some reply was
  //    credited to the wrong frame (a stray byte taken for an acknowledgement, the real reply
  //    coming behind it). The exchange ends at once, out of step, with one read failure
  //    counted; the operation then fails as when its exchange is exhausted. It is never noise
  //    to drop: the frame it belongs to may have been refused.
  // The first frame of the loader pass ("ID") drops what the handshake left before it; after
  // the last ACK of the pass the line must stay quiet (WaitForQuietLine).
  bool loader = false;
};

// The judge sees the reply buffer after the read and the number of bytes that arrived.
using ReplyJudge = FunctionRef<Verdict(std::span<std::uint8_t> reply, std::size_t countRead)>;

// Runs one exchange. Before each read errCounter is set to the read failures so far and the
// whole reply buffer is cleared; one read of reply.size() bytes follows. A failed write leaves
// the buffer untouched, so after the exchange it holds what the last read left there.
ExchangeEnd Exchange(SharedState& state, Link& link, std::span<const std::uint8_t> request,
                     std::span<std::uint8_t> reply, ReplyJudge judge,
                     const ExchangeRules& rules = {});

enum class QuietLine {
  Kept,         // no byte came for the whole wait
  ByteArrived,  // a byte no frame was owed: the ledger is out of step
  Cut,          // the line went away (hung up, the device left, a stop) before the wait ended
};

// After the last reply of the loader pass: the line must stay quiet for as long as the PLC may
// still answer a frame (the standard read time-out, 3000 ms). A byte in that time is one that
// no frame was owed, and a read failure is counted for it. A line that goes away during the
// wait has not shown that no refusal is coming: it is Cut, counting nothing.
QuietLine WaitForQuietLine(SharedState& state, Link& link);

}  // namespace norvane
