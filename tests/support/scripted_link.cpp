/*
 * Simulates a serial link on a virtual clock, without sleeping or touching a device. Write turns
 * an answer into bytes queued in pending_, sorted by due time, and Read and DiscardInput take from
 * its front whatever is due by now_. Calls are logged in events_, and the length of that log also
 * stamps each queued byte, so the order of queuing and logging matters.
 */
#include "tests/support/scripted_link.h"

#include <algorithm>

#include "link/timeout_profiles.h"

namespace norvane::test {

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

ScriptedLink& ScriptedLink::Then(Answer answer) {
  script_.push_back(std::move(answer));
  return *this;
}

ScriptedLink& ScriptedLink::Then(std::size_t times, const Answer& answer) {
  for (std::size_t i = 0; i < times; ++i) script_.push_back(answer);
  return *this;
}

void ScriptedLink::SetResponder(Responder responder) { responder_ = std::move(responder); }

void ScriptedLink::Arrive(Bytes bytes, VirtualTime delay) { Schedule(bytes, now_ + delay); }

void ScriptedLink::ConfigureLine(LineProfile profile) {
  line_ = profile;
  events_.push_back({Event::Kind::ConfigureLine, now_, {}, 0, profile, {}, {}});
}

void ScriptedLink::SetTimeouts(TimeoutProfile profile) {
  timeouts_ = profile;
  events_.push_back({Event::Kind::SetTimeouts, now_, {}, 0, {}, profile, {}});
}

std::size_t ScriptedLink::Write(std::span<const std::uint8_t> bytes) {
  // After a hang-up the attempt is still logged, with 0 bytes taken, but no scripted answer is
  // used up and no time passes.
  if (Gone()) {
    events_.push_back({Event::Kind::Write, now_, Bytes(bytes.begin(), bytes.end()), 0, {}, {}, {}});
    return 0;
  }
  // Left as it is when there is neither a queued answer nor a responder: the whole write is taken
  // and nothing comes back.
  Answer answer;
  if (!script_.empty()) {
    answer = std::move(script_.front());
    script_.pop_front();
  } else if (responder_) {
    answer = responder_(bytes);
  }
  // kWholeWrite is the largest size_t, so the minimum turns it into the length of this write.
  const std::size_t taken = std::min(answer.accepted, bytes.size());
  // A write that cannot place every byte returns when the write time-out has passed.
  if (taken < bytes.size()) Wait(now_ + TimeoutsOf(timeouts_).writeTotal);
  // Runs after any time-out wait, so delays count from the end of the write, and before the event
  // is logged, so the reply's stamp equals this write's index, which ArrivedAfter relies on.
  for (const Chunk& chunk : answer.reply) Schedule(chunk.bytes, now_ + chunk.delay);
  events_.push_back(
      {Event::Kind::Write, now_, Bytes(bytes.begin(), bytes.end()), taken, {}, {}, {}});
  return taken;
}

std::size_t ScriptedLink::Read(std::span<std::uint8_t> buffer) {
  const std::size_t wanted = buffer.size();
  std::size_t got = 0;
  std::vector<Arrival> arrivals;
  // As pending_ is sorted, the bytes counted here are exactly its first ones, which Take removes.
  const auto waiting = static_cast<std::size_t>(std::count_if(
      pending_.begin(), pending_.end(), [this](const Pending& p) { return p.at <= now_; }));
  if (wanted == 0 || Gone()) {
    got = 0;
  } else if (waiting > 0) {
    got = Take(buffer, std::min(wanted, waiting), arrivals);
  } else {
    VirtualTime deadline = now_ + TimeoutsOf(timeouts_).readTotal;
    if (hangUpAt_) deadline = std::min(deadline, std::max(now_, *hangUpAt_));
    // The byte at index wanted - 1 decides when the count is complete. With 3 wanted and bytes due
    // at 10, 10 and 40 ms, a deadline of 100 ends the read at 40 with all three; a deadline of 30
    // ends it at 30 with two.
    if (pending_.size() >= wanted && pending_[wanted - 1].at <= deadline) {
      Wait(pending_[wanted - 1].at);
      got = Take(buffer, wanted, arrivals);
    } else {
      Wait(deadline);
      const auto arrived = static_cast<std::size_t>(std::count_if(
          pending_.begin(), pending_.end(), [this](const Pending& p) { return p.at <= now_; }));
      got = Take(buffer, std::min(wanted, arrived), arrivals);
    }
  }
  // Logged after the wait, so the event carries the time at which the read returned.
  events_.push_back({Event::Kind::Read,
                     now_,
                     Bytes(buffer.begin(), buffer.begin() + got),
                     wanted,
                     {},
                     {},
                     std::move(arrivals)});
  return got;
}

std::size_t ScriptedLink::DiscardInput() {
  Bytes dropped;
  std::vector<Arrival> arrivals;
  // Stops at the first byte not yet due, so a reply still on its way survives the discard.
  while (!pending_.empty() && pending_.front().at <= now_) {
    dropped.push_back(pending_.front().byte);
    arrivals.push_back({pending_.front().at, pending_.front().scheduledAt});
    pending_.pop_front();
  }
  if (!dropped.empty()) {
    events_.push_back(
        {Event::Kind::Discard, now_, dropped, dropped.size(), {}, {}, std::move(arrivals)});
  }
  return dropped.size();
}

std::vector<Bytes> ScriptedLink::Writes() const {
  std::vector<Bytes> writes;
  for (const Event& e : events_) {
    if (e.kind == Event::Kind::Write) writes.push_back(e.bytes);
  }
  return writes;
}

std::size_t ScriptedLink::CountOf(Event::Kind kind) const {
  return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(),
                                                [kind](const Event& e) { return e.kind == kind; }));
}

// Bytes due at the same time keep the order in which they were queued: with 5, 10 and 20 pending,
// a new byte for 10 goes between 10 and 20.
void ScriptedLink::Schedule(const Bytes& bytes, VirtualTime at) {
  // Keep arrival order: after everything due at or before `at`.
  auto position = std::upper_bound(pending_.begin(), pending_.end(), at,
                                   [](VirtualTime t, const Pending& p) { return t < p.at; });
  std::vector<Pending> incoming;
  incoming.reserve(bytes.size());
  for (std::uint8_t b : bytes) incoming.push_back({at, b, events_.size()});
  pending_.insert(position, incoming.begin(), incoming.end());
}

// `count` must not exceed the buffer or pending_; Read limits it to both beforehand.
std::size_t ScriptedLink::Take(std::span<std::uint8_t> buffer, std::size_t count,
                               std::vector<Arrival>& arrivals) {
  for (std::size_t i = 0; i < count; ++i) {
    buffer[i] = pending_.front().byte;
    arrivals.push_back({pending_.front().at, pending_.front().scheduledAt});
    pending_.pop_front();
  }
  return count;
}

// For a write at index 4, its immediate reply is stamped 4 and counts as after it, while a byte
// due at that same moment but stamped 2 does not. An index outside the log makes at() throw.
bool ScriptedLink::ArrivedAfter(const Arrival& arrival, std::size_t writeEvent) const {
  const VirtualTime written = events_.at(writeEvent).at;
  return arrival.at > written || (arrival.at == written && arrival.scheduledAt >= writeEvent);
}

// `until` must not lie before now_, or the clock would run backwards. Idle bypasses this method,
// so idle time never counts towards longestWait_.
void ScriptedLink::Wait(VirtualTime until) {
  longestWait_ = std::max(longestWait_, until - now_);
  now_ = until;
}

}  // namespace norvane::test
