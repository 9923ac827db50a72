#include "sim/trace_replay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace norvane::sim {

namespace {

using Clock = std::chrono::steady_clock;
using Kind = trace::TraceEvent::Kind;
using Bytes = std::vector<std::uint8_t>;

// How much longer than the trace took the host may take to reach a point of it.
constexpr auto kSlack = std::chrono::seconds(10);
// The host starts after the terminal's path is printed: its first open may take a while.
constexpr auto kFirstOpenWait = std::chrono::seconds(60);
// Bytes the trace has after a time-out of the host come at least this long after it (or half
// the trace's gap when that is shorter), so that the host's own time-out has passed.
constexpr auto kAfterTimeOut = std::chrono::milliseconds(20);

std::string Hex(const Bytes& bytes, std::size_t from = 0, std::size_t most = 64) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  const std::size_t end = std::min(bytes.size(), from + most);
  for (std::size_t i = from; i < end; ++i) {
    if (!text.empty()) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  if (end < bytes.size()) text += " ... " + std::to_string(bytes.size() - end) + " more";
  if (bytes.empty()) text = "no bytes";
  return text;
}

// As the trace shows a block's CRC: four hexadecimal digits.
std::string Crc(std::uint16_t crc) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(crc));
  return text;
}

bool SyncPoint(const trace::TraceEvent& e) {
  return (e.kind == Kind::Write) || (e.kind == Kind::Close) || (e.kind == Kind::Open && !e.failed);
}

struct Emission {
  Clock::time_point at;
  Bytes bytes;
  bool hangUp = false;  // then the PLC's end closes
};

// A read of the host that ended without its bytes well before its time-out: the PLC's end
// closed (a USB PLC that restarts, a power cycle). The time-out is the one the line names.
bool EndedByHangUp(const trace::TraceEvent& e, std::int64_t gapUs) {
  const std::size_t end = e.text.rfind(" ms)");
  const std::size_t start = e.text.rfind(' ', end - 1);
  if (!e.timedOut || end == std::string::npos || start == std::string::npos) return false;
  const long ms = std::strtol(e.text.c_str() + start + 1, nullptr, 10);
  return ms > 0 && gapUs * 2 < ms * 1000;
}

class Replay {
 public:
  Replay(const trace::TraceScript& script, const ReplayOptions& options, std::FILE* out)
      : script_(script), options_(options), out_(out) {}
  ~Replay() {
    if (!options_.linkPath.empty() && linked_) ::unlink(options_.linkPath.c_str());
    for (const int fd : {master_, slave_, notify_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  // Opens the pseudo-terminal and says its path on `out`.
  bool Open(std::string& error);
  ReplayResult Run();

 private:
  Clock::duration Scaled(std::int64_t us) const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::micro>(static_cast<double>(us) * options_.timeScale));
  }
  static Clock::duration Real(std::int64_t us) { return std::chrono::microseconds(us); }
  void Sync(std::size_t index);
  // Waits for something to happen (bytes, an open or close, the time of an emission) until
  // `deadline`. False when the deadline passed or a stop came.
  bool Step(Clock::time_point deadline);
  void Emit(Clock::time_point now);
  void FlushNow();
  void WriteDue();
  void CloseTerminal();
  void HangUp();
  std::string AtFrame(const trace::TraceEvent& e) const;
  std::string Expected(const trace::TraceEvent& e) const;
  std::string Got(const trace::TraceEvent& e, const Bytes& got) const;
  bool Matches(const trace::TraceEvent& e, const Bytes& got) const;
  std::string LineDeparture() const;

  const trace::TraceScript& script_;
  const ReplayOptions& options_;
  std::FILE* out_;
  int master_ = -1, slave_ = -1, notify_ = -1;
  std::string slavePath_;
  bool linked_ = false;
  bool stopped_ = false;

  int opens_ = 0, closes_ = 0;  // the host's, seen on the slave's node
  int opensTaken_ = 0;          // opens matched with the trace's
  Bytes rx_;                    // the host's bytes not yet compared
  std::deque<Emission> pending_;
  Bytes tx_;                      // due bytes not yet taken by the terminal
  std::size_t frames_ = 0;        // frames that matched
  std::optional<bool> transfer_;  // the line the trace has now
};

bool Replay::Open(std::string& error) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  char name[128];
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
      ::ptsname_r(master_, name, sizeof name) != 0) {
    error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  slavePath_ = name;
  // Held open by the replay so that the host's closes leave the master in place.
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  termios raw{};
  if (slave_ < 0 || ::tcgetattr(slave_, &raw) != 0) {
    error = "cannot open " + slavePath_ + ": " + std::strerror(errno);
    return false;
  }
  ::cfmakeraw(&raw);
  ::tcsetattr(slave_, TCSANOW, &raw);
  notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify_ < 0 || ::inotify_add_watch(notify_, name, IN_OPEN | IN_CLOSE) < 0) {
    error = "cannot watch " + slavePath_ + " for the host's opens: " + std::strerror(errno);
    return false;
  }
  if (!options_.linkPath.empty()) {
    ::unlink(options_.linkPath.c_str());
    if (::symlink(name, options_.linkPath.c_str()) != 0) {
      error = "cannot make the link " + options_.linkPath + ": " + std::strerror(errno);
      return false;
    }
    linked_ = true;
  }
  std::fprintf(out_, "%s\n", slavePath_.c_str());
  std::fflush(out_);
  return true;
}

void Replay::CloseTerminal() {
  for (int* fd : {&master_, &slave_, &notify_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// The PLC's end closes: the host's descriptor is hung up. A new terminal takes the place of the
// old one (the link, when there is one, then points to it), for the host's next open.
void Replay::HangUp() {
  CloseTerminal();
  tx_.clear();
  rx_.clear();
  opens_ = closes_ = opensTaken_;  // the host's descriptor is dead: it is gone
  std::string error;
  if (!Open(error)) std::fprintf(stderr, "norvane-plcsim: %s\n", error.c_str());
}

// The trace from a point the host reached (a frame written, the port opened or closed): the
// bytes the host read up to the next such point, each when the trace has it, scaled; the
// host's time-outs at their own length.
void Replay::Sync(std::size_t index) {
  FlushNow();
  Clock::time_point at = Clock::now();
  std::int64_t before = script_.events[index].us;
  bool afterTimeOut = false;
  for (std::size_t j = index + 1; j < script_.events.size(); ++j) {
    const trace::TraceEvent& e = script_.events[j];
    if (SyncPoint(e)) break;
    const std::int64_t gap = std::max<std::int64_t>(0, e.us - before);
    before = e.us;
    const Clock::duration early = std::min(Scaled(gap), Real(gap) / 2);
    if (e.kind == Kind::Read && e.timedOut && e.bytes.empty() && EndedByHangUp(e, gap)) {
      // Not sooner than the host can take what came before it: a close drops unread bytes.
      at += std::max(Scaled(gap), std::min<Clock::duration>(Real(gap), kAfterTimeOut));
      pending_.push_back({at, {}, true});
    } else if (e.kind == Kind::Read && e.timedOut) {
      if (!e.bytes.empty()) pending_.push_back({at + early, e.bytes});
      at += Real(gap);
      afterTimeOut = true;
    } else if (e.kind == Kind::Read) {
      Clock::duration step = Scaled(gap);
      if (afterTimeOut)
        step = std::max(step, std::min<Clock::duration>(kAfterTimeOut, Real(gap) / 2));
      at += step;
      pending_.push_back({at, e.bytes});
      afterTimeOut = false;
    } else if (e.kind == Kind::Discard) {
      // Their bytes are not in the trace, only their number; they must be waiting at the drop.
      pending_.push_back({at + early, Bytes(e.asked, 0)});
      at += Scaled(gap);
    } else {
      at += Scaled(gap);
    }
  }
  Emit(Clock::now());  // what is due at once goes out before the next wait
}

void Replay::FlushNow() {
  for (Emission& e : pending_) e.at = Clock::time_point{};
  Emit(Clock::now());
}

void Replay::Emit(Clock::time_point now) {
  while (!pending_.empty() && pending_.front().at <= now) {
    const Emission e = std::move(pending_.front());
    pending_.pop_front();
    if (e.hangUp) {
      WriteDue();  // what came before the close
      HangUp();
      continue;
    }
    tx_.insert(tx_.end(), e.bytes.begin(), e.bytes.end());
  }
  WriteDue();
}

void Replay::WriteDue() {
  while (!tx_.empty()) {
    const ssize_t n = ::write(master_, tx_.data(), tx_.size());
    if (n <= 0) break;  // full: poll says when it takes more
    tx_.erase(tx_.begin(), tx_.begin() + n);
  }
}

bool Replay::Step(Clock::time_point deadline) {
  const Clock::time_point now = Clock::now();
  Emit(now);
  Clock::time_point wake = deadline;
  if (!pending_.empty()) wake = std::min(wake, pending_.front().at);
  if (now >= deadline) return false;
  const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now).count();
  const timespec timeout{static_cast<time_t>(wait / 1'000'000'000),
                         static_cast<long>(wait % 1'000'000'000)};
  pollfd fds[3] = {{master_, static_cast<short>(POLLIN | (tx_.empty() ? 0 : POLLOUT)), 0},
                   {notify_, POLLIN, 0},
                   {options_.stopFd, POLLIN, 0}};
  const int ready = ::ppoll(fds, options_.stopFd >= 0 ? 3 : 2, &timeout, nullptr);
  if (ready < 0 && errno != EINTR) return false;
  if (ready <= 0) return true;
  if (fds[2].revents != 0 && options_.stopFd >= 0) {
    stopped_ = true;
    return false;
  }
  // The node's events first: an open comes before the bytes written after it.
  if (fds[1].revents & POLLIN) {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(notify_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t off = 0; off < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buffer + off);
        if (ev->mask & IN_OPEN) ++opens_;
        if (ev->mask & IN_CLOSE) ++closes_;
        off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
  }
  if (fds[0].revents & POLLIN) {
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) {
      rx_.insert(rx_.end(), buffer, buffer + n);
    }
  }
  return true;
}

std::string Replay::AtFrame(const trace::TraceEvent& e) const {
  return "frame " + std::to_string(frames_ + 1) + " (line " + std::to_string(e.lineNumber) +
         " of the trace)";
}

std::string Replay::Expected(const trace::TraceEvent& e) const {
  if (e.block) {
    return "block " + std::to_string(e.blockNumber) + " with " + std::to_string(e.blockData) +
           " data bytes" + (e.blockCrc ? ", CRC " + Crc(*e.blockCrc) : "");
  }
  std::string text = Hex(e.bytes, 0, e.bytes.size());
  if (e.cut) text += " and " + std::to_string(e.asked - e.bytes.size()) + " bytes more";
  return text;
}

std::string Replay::Got(const trace::TraceEvent& e, const Bytes& got) const {
  if (e.block && got.size() >= 5 && got[0] == 0x02) {
    return "block " + std::to_string(got[1]) + " with " + std::to_string(got.size() - 5) +
           " data bytes, CRC " +
           Crc(static_cast<std::uint16_t>(got[got.size() - 2] << 8 | got[got.size() - 1]));
  }
  return Hex(got);
}

bool Replay::Matches(const trace::TraceEvent& e, const Bytes& got) const {
  if (got.size() != e.asked) return false;
  if (e.block) {
    if (got.size() != e.blockData + 5 || got[0] != 0x02 || got[1] != e.blockNumber ||
        got[2] != static_cast<std::uint8_t>(~e.blockNumber)) {
      return false;
    }
    return !e.blockCrc || (got[got.size() - 2] == (*e.blockCrc >> 8) &&
                           got[got.size() - 1] == (*e.blockCrc & 0xFF));
  }
  return std::equal(e.bytes.begin(), e.bytes.end(), got.begin());
}

// A frame at another baud rate than the trace's line; empty when it is the trace's.
std::string Replay::LineDeparture() const {
  termios line{};
  if (!transfer_ || ::tcgetattr(slave_, &line) != 0) return {};
  const speed_t speed = ::cfgetospeed(&line);
  const speed_t want = *transfer_ ? B115200 : B9600;
  if (speed == want) return {};
  return std::string(" came at ") +
         (speed == B115200 ? "115200"
          : speed == B9600 ? "9600"
                           : "another") +
         " baud; the trace has it on the " +
         (*transfer_ ? "transfer line, 115200 baud 8N1" : "application line, 9600 baud 7E1");
}

ReplayResult Replay::Run() {
  const auto& events = script_.events;
  Clock::time_point anchor = Clock::now();
  std::int64_t anchorUs = 0;
  bool anyOpen = false;
  auto departed = [&](std::string text) {
    return ReplayResult{1, "the host departs from the trace at " + text};
  };
  auto deadlineOf = [&](const trace::TraceEvent& e) {
    if (!anyOpen) return anchor + kFirstOpenWait + Real(e.us - anchorUs);
    return anchor + Real(std::max<std::int64_t>(0, e.us - anchorUs)) + kSlack;
  };
  for (std::size_t i = 0; i < events.size(); ++i) {
    const trace::TraceEvent& e = events[i];
    if (e.kind == Kind::Line) transfer_ = e.transfer;
    if (!SyncPoint(e)) continue;
    const Clock::time_point deadline = deadlineOf(e);
    if (e.kind == Kind::Open) {
      while (opens_ <= opensTaken_ && rx_.empty() && Step(deadline)) {
      }
      if (stopped_) return {1, "stopped before the host opened the port"};
      // Bytes that came with the open are compared with the trace's next frames.
      if (opens_ <= opensTaken_ && !rx_.empty()) {
        return departed(AtFrame(e) + ": the trace has the host open the port, but it wrote " +
                        Hex(rx_) + " without opening it");
      }
      if (opens_ <= opensTaken_) {
        return departed("line " + std::to_string(e.lineNumber) +
                        " of the trace: the host did not open the port");
      }
      ++opensTaken_;
      anyOpen = true;
    } else if (e.kind == Kind::Close) {
      while (opens_ > closes_ && rx_.empty() && Step(deadline)) {
      }
      if (stopped_) return {1, "stopped before the host closed the port"};
      if (!rx_.empty()) {
        return departed(AtFrame(e) + ": the trace has the host close the port, but it wrote " +
                        Hex(rx_));
      }
      if (opens_ > closes_) {
        return departed("line " + std::to_string(e.lineNumber) +
                        " of the trace: the host did not close the port");
      }
      // What the host left unread is gone with its close.
      pending_.clear();
      tx_.clear();
      ::tcflush(slave_, TCIOFLUSH);
    } else {
      while (rx_.size() < e.asked && opens_ > closes_ && Step(deadline)) {
      }
      if (stopped_) return {1, "stopped while waiting for " + AtFrame(e)};
      if (rx_.size() < e.asked) {
        const Bytes got = rx_;
        return departed(AtFrame(e) + ": expected " + Expected(e) + ", got " +
                        (got.empty() ? std::string("nothing") : Hex(got)) +
                        (opens_ > closes_ ? " in time" : " before the host closed the port"));
      }
      const Bytes got(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(e.asked));
      if (!Matches(e, got)) {
        return departed(AtFrame(e) + ": expected " + Expected(e) + ", got " + Got(e, got));
      }
      if (const std::string line = LineDeparture(); !line.empty()) {
        return departed(AtFrame(e) + ": the frame" + line);
      }
      rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(e.asked));
      ++frames_;
    }
    anchor = Clock::now();
    anchorUs = e.us;
    Sync(i);
  }
  // What the trace has after its last point of the host's still goes out.
  while (!pending_.empty() && Step(pending_.back().at + kSlack)) {
  }
  while (!tx_.empty() && Step(Clock::now() + kSlack)) {
  }
  const std::string frames = std::to_string(frames_) + (frames_ == 1 ? " frame" : " frames");
  if (!script_.problem.empty()) {
    return {0, "replayed " + frames +
                   " as the trace has them up to where it can be followed: " + script_.problem};
  }
  if (!script_.complete) {
    return {0, "the trace is cut short after line " + std::to_string(script_.lines) +
                   " (the program writing it was stopped): replayed " + frames + " up to there"};
  }
  return {0, "replayed " + frames + " as the trace has them" +
                 (script_.finalMessage ? "; its final message: " + *script_.finalMessage : "")};
}

}  // namespace

ReplayResult ReplayTrace(const trace::TraceScript& script, const ReplayOptions& options,
                         std::FILE* out) {
  Replay replay(script, options, out);
  std::string error;
  if (!replay.Open(error)) return {2, error};
  return replay.Run();
}

}  // namespace norvane::sim
