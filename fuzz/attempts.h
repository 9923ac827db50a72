// The attempts of a loader operation, rebuilt from the scripted link's record, and the check
// that a reply was credited only to the frame it answers.
//
// An attempt is one write and what the operation took from the line after it, up to the next
// write: the reply (read under the standard and the late-reply profiles) and whatever came
// after the reply (a settle read or a discard that found bytes). A reply byte that arrived
// before its frame was written cannot be that frame's acknowledgement; a success built on such
// a byte is the false success of a stale or stray ACK.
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
  bool followed = false;  // more bytes came after the reply (found waiting or in the settle wait)
};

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
