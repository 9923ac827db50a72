// Checks one protocol operation against its retry budget, from the link's record.
//
// The operation must put its time-out profile on the link before its first write or read, and
// every write and read must run under that profile. An exchange makes at most 11 attempts (five
// failures of one kind and six of the other), each one write and at most one read, so an
// operation of E exchanges may write at most 11 E times and read at most 6 E times (a read
// follows only a complete write). Its virtual time may not exceed what those writes and reads
// can wait under the profile: a longer run waited somewhere outside a time-out.
//
// A loader exchange may also wait for the rest of a reply that missed its time-out (the
// late-reply profile, at most once per failed read but the last: 5 per exchange), puts the
// standard profile back after each, and after a refused reply but the last reads once more
// under the standard profile for a quiet line (5 more reads per exchange).
#pragma once

#include <cstddef>

#include "link/link.h"
#include "tests/support/scripted_link.h"

namespace norvane::fuzz {

struct Budget {
  TimeoutProfile profile;
  std::size_t writes;
  std::size_t reads;
  std::size_t lateReads = 0;  // reads under the late-reply profile
};

// The budget of `exchanges` exchanges under the exchange retry rule; `extraWritesPerAttempt` is
// for SendErase_A, whose accepted reply is followed by one more write in the same attempt.
Budget ExchangeBudget(std::size_t exchanges, std::size_t extraWritesPerAttempt = 0);
// The budget of `exchanges` loader exchanges, with their late-reply waits.
Budget LoaderBudget(std::size_t exchanges);

// Marks where an operation begins in the link's record.
class OperationWatch {
 public:
  explicit OperationWatch(const test::ScriptedLink& link)
      : link_(link), firstEvent_(link.Events().size()), start_(link.Now()) {}

  // Aborts with the operation's name when it broke the budget.
  void Check(const char* operation, const Budget& budget) const;

  std::size_t FirstEvent() const { return firstEvent_; }

 private:
  const test::ScriptedLink& link_;
  std::size_t firstEvent_;
  test::VirtualTime start_;
};

}  // namespace norvane::fuzz
