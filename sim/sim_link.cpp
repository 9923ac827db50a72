/*
 * Runs the simulated PLC behind in-process links, on a virtual clock that moves on only when a
 * read waits or the worker sleeps. A write hands its bytes to the state machine, whose emissions
 * become time-stamped bytes in a queue; a read takes what is due there and otherwise moves the
 * clock. The provider and its links share one core under one mutex, and the core's own helpers
 * expect that mutex to be held already. A hang-up is first just a planned time, so opening,
 * writing, reading and discarding carry out a due one before they test whether the link is alive.
 */
#include "sim/sim_link.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

#include "link/timeout_profiles.h"

namespace norvane::sim {

using std::chrono::microseconds;

namespace {

// Rounds the whole run once instead of each byte, so that rounding does not add up: at 86.8 µs per
// byte, 133 bytes give 11544 µs, not 133 * 87 = 11571.
microseconds WireTime(const LineSettings& line, std::size_t bytes) {
  return microseconds(std::llround(ByteSeconds(line) * 1e6 * static_cast<double>(bytes)));
}

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(SimCore& core) : core_(core) {}
  // Defined below SimCore, because the type is still incomplete here.
  void SleepSeconds(unsigned seconds) override;

 private:
  SimCore& core_;
};

}  // namespace

// The simulated PLC, its virtual time and what is on the way to the host; shared by the
// provider and its links, guarded by one mutex.
struct SimCore {
  explicit SimCore(SimConfig config) : plc(std::move(config)), clock(*this) {}

  struct Arrival {
    microseconds at;
    std::uint8_t byte;
  };

  // Carries out the emissions of one request that was complete at `done`.
  void Schedule(std::vector<Emission> emissions, microseconds done, const LineSettings& line) {
    for (Emission& e : emissions) {
      // Emission times count from the completion of the request; from here on they are times of
      // the virtual clock.
      microseconds at = done + e.at;
      if (e.hangUp) {
        // Of several planned hang-ups the earliest wins, and its `comesBack` goes with it.
        if (!hangUpAt || at < *hangUpAt) {
          hangUpAt = at;
          hangUpComesBack = e.comesBack;
        }
        continue;
      }
      const bool pace = plc.config().pace;
      if (pace) at = std::max(at, txFree);
      const microseconds start = at;
      for (std::size_t k = 0; k < e.bytes.size(); ++k) {
        // Paced, byte k is there when its last bit has crossed the wire.
        if (pace) at = start + WireTime(line, k + 1);
        // upper_bound puts a byte behind those with the same time, so the bytes of an unpaced
        // reply, all stamped alike, keep their order.
        const auto pos =
            std::upper_bound(inbound.begin(), inbound.end(), at,
                             [](microseconds t, const Arrival& a) { return t < a.at; });
        inbound.insert(pos, Arrival{at, e.bytes[k]});
      }
      txFree = at;
    }
  }

  // A hang-up due by `t` happens now.
  void HangUpIfDue(microseconds t) {
    if (!hangUpAt || *hangUpAt > t) return;
    hangUpAt.reset();
    // The link object still belongs to the host; marked dead and no longer current, it takes no
    // more part, and its destructor skips the closing steps.
    if (current != nullptr) current->dead_ = true;
    current = nullptr;
    inbound.clear();
    plc.HungUp(hangUpComesBack);
    gone = !hangUpComesBack;
  }

  std::mutex mutex;
  SimPlc plc;
  VirtualClock clock;
  microseconds now{0};
  std::deque<Arrival> inbound;  // reply bytes on their way to the open link, in time order
  std::optional<microseconds> hangUpAt;
  bool hangUpComesBack = false;
  bool gone = false;  // hung up for good: nothing opens any more
  SimLink* current = nullptr;
  microseconds txFree{0};  // pacing: the PLC's side of the line is busy until then
  microseconds rxFree{0};  // pacing: the host's bytes are on the wire until then
  std::vector<std::string> opens;
};

void VirtualClock::SleepSeconds(unsigned seconds) {
  std::lock_guard lock(core_.mutex);
  core_.now += std::chrono::seconds(seconds);
  core_.HangUpIfDue(core_.now);
}

// ---- SimLink ---------------------------------------------------------------------------------

SimLink::SimLink(std::shared_ptr<SimCore> core) : core_(std::move(core)) {}

SimLink::~SimLink() {
  std::lock_guard lock(core_->mutex);
  // Tested twice: here for a link that an earlier hang-up cut off, below for one that a hang-up
  // due just now has cut off.
  if (core_->current != this) return;
  core_->HangUpIfDue(core_->now);
  if (core_->current != this) return;
  core_->current = nullptr;
  core_->plc.Undelivered(core_->inbound.size());  // what was on its way is lost with the port
  core_->inbound.clear();
  core_->plc.HostClosed();
}

void SimLink::ConfigureLine(LineProfile profile) {
  std::lock_guard lock(core_->mutex);
  // Bytes already written keep the settings they were sent at, since Write passes them on with the
  // bytes.
  line_ = profile == LineProfile::Application ? ApplicationLine() : TransferLine();
}

void SimLink::SetTimeouts(TimeoutProfile profile) {
  std::lock_guard lock(core_->mutex);
  timeouts_ = profile;
}

std::size_t SimLink::Write(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(core_->mutex);
  SimCore& c = *core_;
  c.HangUpIfDue(c.now);
  if (dead_) return 0;
  microseconds done = c.now;
  if (c.plc.config().pace) {
    // Writes queue up on the wire: a second one starts where the first ends, although the clock
    // itself stands still meanwhile.
    c.rxFree = std::max(c.rxFree, c.now) + WireTime(line_, bytes.size());
    done = c.rxFree;
  }
  c.Schedule(c.plc.Receive(bytes, line_), done, line_);
  return bytes.size();
}

std::size_t SimLink::Read(std::span<std::uint8_t> buffer) {
  std::lock_guard lock(core_->mutex);
  SimCore& c = *core_;
  // The host waits for a reply: what it sent is complete.
  c.Schedule(c.plc.EndOfBurst(), c.now, line_);
  c.HangUpIfDue(c.now);
  if (dead_ || buffer.empty()) return 0;

  std::size_t n = 0;
  auto take = [&] {
    buffer[n++] = c.inbound.front().byte;
    const microseconds at = c.inbound.front().at;
    c.inbound.pop_front();
    return at;
  };
  while (n < buffer.size() && !c.inbound.empty() && c.inbound.front().at <= c.now) take();
  if (n > 0) return n;  // bytes were waiting: at once

  const microseconds deadline = c.now + TimeoutsOf(timeouts_).readTotal;
  const microseconds end = c.hangUpAt ? std::min(deadline, *c.hangUpAt) : deadline;
  microseconds last = c.now;
  while (n < buffer.size() && !c.inbound.empty() && c.inbound.front().at <= end) last = take();
  // A full buffer ends the read when its last byte arrives, anything less at the time-out or
  // hang-up. With a time-out of 500 ms and three bytes due at 20 ms, a 3-byte read ends at 20 ms
  // and a 4-byte read at 500 ms.
  c.now = n == buffer.size() ? std::max(c.now, last) : end;
  c.HangUpIfDue(c.now);
  return n;
}

bool SimLink::Gone() const {
  std::lock_guard lock(core_->mutex);
  return dead_;
}

std::size_t SimLink::DiscardInput() {
  std::lock_guard lock(core_->mutex);
  SimCore& c = *core_;
  c.HangUpIfDue(c.now);
  if (dead_) return 0;
  std::size_t n = 0;
  // Bytes still on their way stay in the queue and reach a later read.
  while (!c.inbound.empty() && c.inbound.front().at <= c.now) {
    c.inbound.pop_front();
    ++n;
  }
  return n;
}

// ---- SimLinkProvider -------------------------------------------------------------------------

SimLinkProvider::SimLinkProvider(SimConfig config, SimLinkOptions options)
    : core_(std::make_shared<SimCore>(std::move(config))), options_(std::move(options)) {}

SimLinkProvider::~SimLinkProvider() = default;

OpenResult SimLinkProvider::OpenComPort(const std::string& name) { return Open(false, name); }

OpenResult SimLinkProvider::OpenUsbDevice() { return Open(true, "USB"); }

OpenResult SimLinkProvider::Open(bool usb, const std::string& name) {
  std::lock_guard lock(core_->mutex);
  SimCore& c = *core_;
  c.opens.push_back(name);
  // Must come before the test of `current`: a due hang-up clears it, and a host that reopens after
  // the cut would otherwise be refused.
  c.HangUpIfDue(c.now);
  const std::string& model = c.plc.model().name;
  if (c.gone) return {nullptr, "the simulated " + model + " has been disconnected"};
  if (usb != c.plc.model().usb) {
    c.plc.AddViolation(std::string("the host opened ") +
                       (usb ? "the USB device" : "COM port " + name) + " for the " + model +
                       ", which is reached over " + (c.plc.model().usb ? "USB" : "a COM port"));
    return {nullptr,
            usb ? "no USB device of the PLC is present" : "there is no serial port named " + name};
  }
  if (!usb && options_.comPort && name != *options_.comPort) {
    return {nullptr, "there is no serial port named " + name};
  }
  if (c.current != nullptr) {
    c.plc.AddViolation("the host opened the port again while its previous link was still open");
    return {nullptr, "the port is in use by another program"};
  }
  auto link = std::make_unique<SimLink>(core_);
  c.current = link.get();
  // Requests held back for a reconnect are parsed at this open, and their replies go to the new
  // link.
  c.Schedule(c.plc.HostOpened(), c.now, LineSettings{});
  return {std::move(link), {}};
}

SimReport SimLinkProvider::Report() const {
  std::lock_guard lock(core_->mutex);
  return core_->plc.Report();
}

// Handed out without the lock; the reference is good as long as the provider or a link keeps the
// core alive.
Clock& SimLinkProvider::clock() { return core_->clock; }

microseconds SimLinkProvider::Now() const {
  std::lock_guard lock(core_->mutex);
  return core_->now;
}

std::vector<std::string> SimLinkProvider::Opens() const {
  std::lock_guard lock(core_->mutex);
  return core_->opens;
}

}  // namespace norvane::sim
