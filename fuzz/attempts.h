// The attempts of a loader operation, rebuilt from the scripted link's record, and the check
// that a reply was credited only to the frame it answers.
//
// An attempt is one write and what the operation took from the line after it, up to the next
// write: the reply (read under the standard and the late-reply profiles) and whatever came
// after the reply (a discard that found bytes). A reply byte that arrived before its frame was
// written cannot be that frame's acknowledgement; a success built on such a byte is the false
// success of a stale or stray ACK.
//
// The reply ledger of an operation: the PLC sends exactly one reply to each frame, so a loader
// operation that succeeds can never have taken more reply bytes from the line (read or dropped)
// than the frames it wrote were owed.
#pragma once

#include <cstddef>
#include <vector>

#include "tests/support/scripted_link.h"

namespace norvane::fuzz {

struct Attempt {
  std::size_t writeEvent = 0;  // index of the write in the link's record
  bool complete = false;       // the write placed every byte
  test::Bytes reply;
  std::vector<test::ScriptedLink::Arrival> arrivals;  // one per reply byte
  bool followed = false;  // more bytes came after the reply (found waiting)
};

struct Ledger {
  std::size_t received = 0;  // reply bytes read or dropped
  std::size_t owed = 0;      // the reply lengths of the frames written (a write that placed
                             // any byte may be answered)
};

// The ledger of the operation that began at `firstEvent`; `replyLength` gives the reply length
// a frame is owed. Bytes dropped before the operation's first write count only when
// `fromStart` (the operations that start the ledger drop what the handshake or the line switch
// left).
Ledger LedgerOf(const test::ScriptedLink& link, std::size_t firstEvent,
                std::size_t (*replyLength)(const test::Bytes& frame), bool fromStart);

// Aborts with `operation` when it received more reply bytes than its frames were owed.
void CheckLedger(const Ledger& ledger, const char* operation);

std::vector<Attempt> Attempts(const test::ScriptedLink& link, std::size_t firstEvent);

// The reply a loader acknowledgement of `length` bytes needs: complete write, exactly `length`
// bytes beginning with 0x06, nothing after them.
bool CleanAck(const Attempt& attempt, std::size_t length);

// The first reply byte of `attempt` that arrived before its write, or -1.
long EarlyReplyByte(const test::ScriptedLink& link, const Attempt& attempt);

// Aborts with `operation` when a byte of the credited attempt's reply arrived before its write.
void CheckCreditedAfterWrite(const test::ScriptedLink& link, const Attempt& attempt,
                             const char* operation);

// The same for an operation whose success rests on its last reply (the application-mode
// exchanges): the attempt that read last, if it read anything.
void CheckLastReplyAfterItsWrite(const test::ScriptedLink& link, std::size_t firstEvent,
                                 const char* operation);

}  // namespace norvane::fuzz
