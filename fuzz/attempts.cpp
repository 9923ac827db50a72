/*
 * Turns the scripted link's event list into evidence about one operation. Attempts groups the
 * events from a start index by write, while LedgerOf totals bytes owed and bytes taken over the
 * same range without grouping. The Check functions abort through FUZZ_CHECK when that evidence
 * contradicts a reported success. Event indices stay absolute in the link's list, so an attempt
 * can be judged later only against the link it came from.
 */
#include "fuzz/attempts.h"

#include "fuzz/fuzz_check.h"

namespace norvane::fuzz {

std::vector<Attempt> Attempts(const test::ScriptedLink& link, std::size_t firstEvent) {
  using Kind = test::ScriptedLink::Event::Kind;
  std::vector<Attempt> attempts;
  const auto& events = link.Events();
  for (std::size_t i = firstEvent; i < events.size(); ++i) {
    const auto& e = events[i];
    switch (e.kind) {
      case Kind::SetTimeouts:
      case Kind::ConfigureLine: break;
      case Kind::Write: {
        Attempt a;
        a.writeEvent = i;
        // A 5-byte frame of which the link took 3 has count 3 and is incomplete, yet it still
        // opens an attempt that can collect a reply.
        a.complete = e.count == e.bytes.size();
        attempts.push_back(std::move(a));
        break;
      }
      case Kind::Read:
      case Kind::Discard: {
        if (attempts.empty() || e.bytes.empty()) break;  // before the first write: no reply
        Attempt& a = attempts.back();
        if (e.kind == Kind::Discard) {
          a.followed = true;
        } else if (a.followed) {
          // A read after bytes were found following: the reply was not clean.
        } else {
          // Both vectors grow together, so index k names the same byte in each; EarlyReplyByte and
          // the failure message below depend on that.
          a.reply.insert(a.reply.end(), e.bytes.begin(), e.bytes.end());
          a.arrivals.insert(a.arrivals.end(), e.arrivals.begin(), e.arrivals.end());
        }
        break;
      }
    }
  }
  return attempts;
}

Ledger LedgerOf(const test::ScriptedLink& link, std::size_t firstEvent,
                std::size_t (*replyLength)(const test::Bytes& frame), bool fromStart) {
  using Kind = test::ScriptedLink::Event::Kind;
  Ledger ledger;
  bool written = false;
  const auto& events = link.Events();
  for (std::size_t i = firstEvent; i < events.size(); ++i) {
    const auto& e = events[i];
    if (e.kind == Kind::Write) {
      written = true;
      // The whole intended frame goes to replyLength even when only part was placed; a write that
      // placed nothing owes nothing.
      if (e.count > 0) ledger.owed += replyLength(e.bytes);
    } else if (e.kind == Kind::Read || e.kind == Kind::Discard) {
      if (!written && !fromStart) continue;
      ledger.received += e.bytes.size();
    }
  }
  return ledger;
}

void CheckLedger(const Ledger& ledger, const char* operation) {
  FUZZ_CHECK(ledger.received <= ledger.owed,
             "%s succeeded after %zu reply bytes, but its frames were owed %zu", operation,
             ledger.received, ledger.owed);
}

// The size is compared before reply[0] is read, so an empty reply fails without being indexed,
// provided length is at least 1.
bool CleanAck(const Attempt& attempt, std::size_t length) {
  return attempt.complete && attempt.reply.size() == length && attempt.reply[0] == 0x06 &&
         !attempt.followed;
}

long EarlyReplyByte(const test::ScriptedLink& link, const Attempt& attempt) {
  for (std::size_t k = 0; k < attempt.arrivals.size(); ++k) {
    if (!link.ArrivedAfter(attempt.arrivals[k], attempt.writeEvent)) return static_cast<long>(k);
  }
  return -1;
}

void CheckCreditedAfterWrite(const test::ScriptedLink& link, const Attempt& attempt,
                             const char* operation) {
  const long early = EarlyReplyByte(link, attempt);
  // Leaving here keeps -1 from being used as an index below. Past this point the check cannot
  // hold, so it always reports and aborts.
  if (early < 0) return;
  const auto& arrival = attempt.arrivals[static_cast<std::size_t>(early)];
  FUZZ_CHECK(early < 0,
             "%s credited reply byte %ld (%02X, arrived at %lld ms) to the frame written at "
             "%lld ms",
             operation, early, attempt.reply[static_cast<std::size_t>(early)],
             static_cast<long long>(arrival.at.count()),
             static_cast<long long>(link.Events()[attempt.writeEvent].at.count()));
}

void CheckLastReplyAfterItsWrite(const test::ScriptedLink& link, std::size_t firstEvent,
                                 const char* operation) {
  const std::vector<Attempt> attempts = Attempts(link, firstEvent);
  // Walks backwards past writes that got no reply, so a silent final write does not hide the
  // earlier reply.
  for (auto a = attempts.rbegin(); a != attempts.rend(); ++a) {
    if (a->reply.empty()) continue;
    CheckCreditedAfterWrite(link, *a, operation);
    return;
  }
}

}  // namespace norvane::fuzz
