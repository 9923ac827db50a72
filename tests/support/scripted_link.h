// A Link double with a virtual clock, for protocol tests that must not take real time.
//
// Every write is answered from a script: a queue of answers consumed one per write, then an
// optional responder, then silence. An answer says how many of the written bytes the link takes
// (fewer is a write failure, which costs the write time-out) and which bytes arrive in reply,
// in chunks that arrive a given virtual time after the write. Reads follow the link's rules:
// bytes already waiting are returned at once (at most the count asked for); otherwise the read
// waits until its count has arrived or the read time-out of the current profile has passed, and
// the virtual clock advances by exactly that wait; DiscardInput drops the bytes already due.
// Until SetTimeouts is called the standard profile applies.
//
// Every write, read, line setting and time-out setting is recorded with its virtual time; each
// byte a read or a discard took is recorded with the moment it arrived, so that a test can tell
// whether a reply arrived after the write it was taken for.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "link/link.h"

namespace norvane::test {

using Bytes = std::vector<std::uint8_t>;
using VirtualTime = std::chrono::milliseconds;

Bytes ToBytes(std::string_view text);

class ScriptedLink final : public Link {
 public:
  static constexpr std::size_t kWholeWrite = std::numeric_limits<std::size_t>::max();

  struct Chunk {
    VirtualTime delay{0};  // after the end of the write
    Bytes bytes;
  };

  struct Answer {
    std::size_t accepted = kWholeWrite;  // bytes of the write the link takes
    std::vector<Chunk> reply;            // arrives after the write
  };

  // Common answers.
  static Answer Reply(Bytes bytes) { return {kWholeWrite, {{VirtualTime{0}, std::move(bytes)}}}; }
  static Answer Silence() { return {}; }
  static Answer WriteFails(std::size_t accepted = 0) { return {accepted, {}}; }

  // When a byte arrived: its virtual time and, for bytes due at the same time as a write,
  // which came first. `scheduledAt` is the number of events recorded when the byte was put on
  // its way: a write's own reply has the index of that write's event.
  struct Arrival {
    VirtualTime at{0};
    std::size_t scheduledAt = 0;
  };

  struct Event {
    enum class Kind { Write, Read, ConfigureLine, SetTimeouts, Discard } kind;
    VirtualTime at;                   // virtual time when the call returned
    Bytes bytes;                      // Write: the bytes offered; Read, Discard: the bytes taken
    std::size_t count = 0;            // Write: bytes taken; Read: bytes asked for
    LineProfile line{};               // ConfigureLine
    TimeoutProfile timeouts{};        // SetTimeouts
    std::vector<Arrival> arrivals{};  // Read, Discard: one per byte taken
  };

  // Whether a byte arrived after the write recorded as event `writeEvent`: later than it, or at
  // the same virtual time but put on its way by that write or after it (a byte already due
  // when the write was made arrived before it).
  bool ArrivedAfter(const Arrival& arrival, std::size_t writeEvent) const;

  using Responder = std::function<Answer(std::span<const std::uint8_t> written)>;

  // ---- Script ----
  ScriptedLink& Then(Answer answer);  // answer to the next unscripted write
  ScriptedLink& Then(std::size_t times, const Answer& answer);
  void SetResponder(Responder responder);                        // after the queue runs out
  void Arrive(Bytes bytes, VirtualTime delay = VirtualTime{0});  // bytes nobody asked for
  // The far end hangs up `delay` from now: a read that waits past that moment ends there with
  // what arrived, and from then on the link is Gone() and moves nothing.
  void HangUpAfter(VirtualTime delay) { hangUpAt_ = now_ + delay; }
  // The host is busy elsewhere for `duration`: the clock moves on, no link call is made.
  void Idle(VirtualTime duration) { now_ += duration; }

  // ---- Link ----
  void ConfigureLine(LineProfile profile) override;
  void SetTimeouts(TimeoutProfile profile) override;
  std::size_t Write(std::span<const std::uint8_t> bytes) override;
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  // Recorded only when it drops something.
  std::size_t DiscardInput() override;
  bool Gone() const override { return hangUpAt_ && now_ >= *hangUpAt_; }

  // ---- Record ----
  VirtualTime Now() const { return now_; }
  const std::vector<Event>& Events() const { return events_; }
  std::vector<Bytes> Writes() const;  // every write's offered bytes, in order
  std::size_t CountOf(Event::Kind kind) const;
  std::optional<LineProfile> Line() const { return line_; }  // last line profile put on
  TimeoutProfile Timeouts() const { return timeouts_; }
  std::size_t PendingInput() const { return pending_.size(); }
  // The longest time any single read or write waited; within its profile's time-out when the
  // code under test honours the link's rules.
  VirtualTime LongestWait() const { return longestWait_; }

 private:
  std::optional<VirtualTime> hangUpAt_;
  struct Pending {
    VirtualTime at;
    std::uint8_t byte;
    std::size_t scheduledAt;
  };
  void Schedule(const Bytes& bytes, VirtualTime at);
  std::size_t Take(std::span<std::uint8_t> buffer, std::size_t count,
                   std::vector<Arrival>& arrivals);
  void Wait(VirtualTime until);

  VirtualTime now_{0};
  VirtualTime longestWait_{0};
  TimeoutProfile timeouts_ = TimeoutProfile::Standard;
  std::optional<LineProfile> line_;
  std::deque<Answer> script_;
  Responder responder_;
  std::deque<Pending> pending_;  // ordered by arrival time
  std::vector<Event> events_;
};

}  // namespace norvane::test
