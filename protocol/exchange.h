// The exchange retry rule shared by every request/reply exchange with the PLC.
//
// One exchange writes a request and reads a reply of fixed length, and repeats both until the
// operation accepts a reply or one of the two failure counts (writes, reads) reaches its limit.
// errCounter shows the count of the kind that failed last (and, while a read is pending, the
// read failures so far); totalErrCounter grows by one for every failure of either kind.
// A reply answers the frame written last: whatever is waiting when a frame is about to be
// written arrived before it, so it is dropped unread before every write, a retry's included.
// Attempts follow each other at once; the only waiting is inside the link's time-outs, and, for
// the loader's one-byte acknowledgements, in the two waits of ExchangeRules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/shared_state.h"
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

enum class ExchangeEnd { Accepted, Stopped, Exhausted };

// Failures of one kind that end an exchange: the sixth write failure or the sixth read failure.
inline constexpr std::uint8_t kExchangeFailureLimit = 6;

// What an exchange does beyond the retry rule.
struct ExchangeRules {
  // 6 for every exchange except the single-attempt erase steps of the 4 KiB-sector loaders,
  // which give up at the first failure.
  std::uint8_t failureLimit = kExchangeFailureLimit;
  // Loader exchanges. A loader's acknowledgement is one unnumbered byte, so it cannot say which
  // frame it answers; the host must not let a reply be credited to a frame it does not answer:
  //  - a reply that missed its time-out gets the late-reply wait before the frame is written
  //    again, and counts for the attempt it answers if it arrives in that wait; otherwise it
  //    would arrive during the retry and be taken for the retry's reply ("ERASE" carries no
  //    step number, so the PLC would have erased one step more than the host counts);
  //  - an accepted reply that is followed by further bytes was not a clean acknowledgement
  //    (a stray byte before the real reply, or a late reply before this one): the frame does
  //    not count as received and is written again under the retry rule.
  bool loader = false;
  // With `loader`: look for following bytes during the settle wait instead of only at once.
  // For the frames that close something (the last block, the end of transfer, the last erase
  // step and the erase's closing byte), where nothing comes after to show a misread reply.
  bool settle = false;
  // The loader exchange just before, in the same operation, found nothing behind its reply a
  // moment ago (no wait lies between them): the first write of this one needs no discard. Saves
  // a system call per block.
  bool inputJustChecked = false;
};

// The judge sees the reply buffer after the read and the number of bytes that arrived.
using ReplyJudge = FunctionRef<Verdict(std::span<std::uint8_t> reply, std::size_t countRead)>;

// Runs one exchange. Before each read errCounter is set to the read failures so far and the
// whole reply buffer is cleared; one read of reply.size() bytes follows. A failed write leaves
// the buffer untouched, so after the exchange it holds what the last read left there.
ExchangeEnd Exchange(SharedState& state, Link& link, std::span<const std::uint8_t> request,
                     std::span<std::uint8_t> reply, ReplyJudge judge,
                     const ExchangeRules& rules = {});

}  // namespace norvane
