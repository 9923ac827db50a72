/*
 * Runs a SimPlc behind a pseudo-terminal on one background thread. Bytes read from the master pass
 * through ReadMaster and Feed into the model; Schedule gives the emissions it returns a due time,
 * and FlushOutput moves them from output_ to tx_ when due and writes them. Run drives this from
 * one ppoll loop that sleeps until the nearest deadline. mutex_ guards the model and whatever
 * callers query, while changed_ wakes those who wait for a state. Start creates the descriptors
 * before the thread, and Stop joins the thread before closing them.
 */
#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace norvane::sim {

namespace {

constexpr auto kProbeInterval = std::chrono::milliseconds(50);
// The message in Stop spells this bound out as 5 s, so the two have to change together.
constexpr auto kStopBound = std::chrono::seconds(5);

// termios speeds are codes rather than rates, hence the table: B9600 gives 9600. The result 0
// stands both for B0 and for a code that is not listed.
unsigned BaudOf(speed_t speed) {
  struct Entry {
    speed_t code;
    unsigned baud;
  };
  static constexpr Entry kSpeeds[] = {
      {B0, 0},           {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},
      {B150, 150},       {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},
      {B1800, 1800},     {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},
      {B38400, 38400},   {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
      {B921600, 921600},
  };
  for (const Entry& e : kSpeeds) {
    if (e.code == speed) return e.baud;
  }
  return 0;
}

// Computed in floating point and then cut to the clock's tick. If ByteSeconds gives 0.001 s, 64
// bytes take 64 ms.
std::chrono::steady_clock::duration WireTime(const LineSettings& line, std::size_t bytes) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(ByteSeconds(line) * static_cast<double>(bytes)));
}

// Returns a descriptor the caller has to close, or -1 with `error` set; `slave` is written only on
// success. It is non-blocking so that reads and writes cannot stall the server thread.
int OpenMaster(std::string& slave, std::string& error) {
  const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  char name[128];
  // The slave can be opened only after grantpt and unlockpt. The message is built before close,
  // which could overwrite errno.
  if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
    error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  slave = name;
  return fd;
}

}  // namespace

PtyServer::PtyServer(SimConfig config, PtyServerOptions options)
    : plc_(std::move(config)), options_(std::move(options)) {}

// The server object comes first so that OpenMaster can fill in its slavePath_. If Start fails, the
// destructor's Stop finds no thread and returns, because Start has already closed what it held.
std::unique_ptr<PtyServer> PtyServer::Open(SimConfig config, PtyServerOptions options,
                                           std::string& error) {
  std::unique_ptr<PtyServer> server(new PtyServer(std::move(config), std::move(options)));
  const int fd = OpenMaster(server->slavePath_, error);
  if (fd < 0 || !server->Start(fd, true, error)) return nullptr;
  return server;
}

std::unique_ptr<PtyServer> PtyServer::Adopt(int masterFd, SimConfig config,
                                            PtyServerOptions options, std::string& error) {
  std::unique_ptr<PtyServer> server(new PtyServer(std::move(config), std::move(options)));
  char name[128];
  if (ptsname_r(masterFd, name, sizeof name) != 0) {
    error = "descriptor " + std::to_string(masterFd) +
            " is no pseudo-terminal master: " + std::strerror(errno);
    return nullptr;
  }
  server->slavePath_ = name;
  // The duplicate shares its open file description with the caller's descriptor, so status flags
  // such as O_NONBLOCK stay as the caller set them; only close-on-exec belongs to the copy.
  const int fd = fcntl(masterFd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("cannot duplicate the master descriptor: ") + std::strerror(errno);
    return nullptr;
  }
  if (!server->Start(fd, false, error)) return nullptr;
  return server;
}

// Takes over masterFd and closes it on failure, even when `owned` is false: that flag only selects
// how HangUp works. The thread starts last because Run uses the descriptors and probing_ without a
// lock.
bool PtyServer::Start(int masterFd, bool owned, std::string& error) {
  master_ = masterFd;
  ownsMaster_ = owned;
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) {
    error = std::string("cannot make an event descriptor: ") + std::strerror(errno);
    close(master_);
    master_ = -1;
    return false;
  }
  if (!MakeLink(error)) {
    close(master_);
    close(wake_);
    master_ = wake_ = -1;
    return false;
  }
  probing_ = !WatchSlave();
  thread_ = std::thread([this] { Run(); });
  return true;
}

PtyServer::~PtyServer() { Stop(); }

// lstat looks at the link itself, so a stale link whose target is gone is found and replaced.
// Anything other than a symbolic link is refused, so a user's file is not deleted.
bool PtyServer::MakeLink(std::string& error) {
  if (options_.linkPath.empty()) return true;
  struct stat st {};
  if (lstat(options_.linkPath.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = options_.linkPath + " exists and is not a symbolic link; choose another path";
      return false;
    }
    unlink(options_.linkPath.c_str());
  }
  if (symlink(slavePath_.c_str(), options_.linkPath.c_str()) != 0) {
    error = "cannot make the link " + options_.linkPath + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Removes the link only while it still points to this server's slave; another process may have
// taken the name since. readlink adds no terminator, hence the byte held back for it.
void PtyServer::RemoveLink() {
  if (options_.linkPath.empty()) return;
  char target[PATH_MAX];
  const ssize_t n = readlink(options_.linkPath.c_str(), target, sizeof target - 1);
  if (n < 0) return;
  target[n] = '\0';
  if (slavePath_ == target) unlink(options_.linkPath.c_str());
}

// The inotify descriptor is kept across re-plugs and only the watch is made anew. False is no
// error: the callers then switch to probing.
bool PtyServer::WatchSlave() {
  if (notify_ < 0) notify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (notify_ < 0) return false;
  watch_ = inotify_add_watch(notify_, slavePath_.c_str(), IN_OPEN | IN_CLOSE);
  return watch_ >= 0;
}

std::string PtyServer::SlavePath() const {
  std::lock_guard lock(mutex_);
  return slavePath_;
}

SimReport PtyServer::Report() const {
  std::lock_guard lock(mutex_);
  return plc_.Report();
}

// Mode, counters and violation count are read under one lock, so they describe the same moment.
PtyServer::Status PtyServer::CurrentStatus() const {
  std::lock_guard lock(mutex_);
  return {plc_.mode(), plc_.counters(), plc_.ViolationCount()};
}

std::vector<std::string> PtyServer::Violations() const {
  std::lock_guard lock(mutex_);
  return plc_.ViolationList();
}

// `done` is tested before the first sleep, so a condition that already holds returns at once;
// after a time-out the result is its last value. It must not call methods that lock mutex_, such
// as Report: the mutex is not recursive and the call would deadlock.
bool PtyServer::WaitUntil(const std::function<bool(const SimPlc&)>& done,
                          std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return done(plc_); });
}

bool PtyServer::WaitForUpdates(int updates, std::chrono::milliseconds timeout) const {
  return WaitUntil([updates](const SimPlc& p) { return p.counters().updatesCompleted >= updates; },
                   timeout);
}

// Wakes all waiters because they wait for different things: WaitUntil for its predicate, Stop for
// finished_. It is called with mutex_ held.
void PtyServer::Notify() { changed_.notify_all(); }

void PtyServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  if (!thread_.joinable()) return;  // never started: Start closed what it had opened
  const std::uint64_t one = 1;
  // Run never reads the counter back, so wake_ stays readable and the wake-up is not lost if it
  // comes before ppoll sleeps.
  if (write(wake_, &one, sizeof one) < 0) {
    std::fprintf(stderr, "norvane-plcsim: cannot wake the server thread: %s\n",
                 std::strerror(errno));
  }
  {
    // join has no time-out, so the bound is placed on finished_, which Run sets as its last act.
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kStopBound, [&] { return finished_; })) {
      std::fprintf(stderr, "norvane-plcsim: the server thread did not end within 5 s\n");
      std::abort();
    }
  }
  // The thread uses the descriptors without a lock, so they may be closed only once it has ended.
  // For an adopted terminal, master_ is the duplicate and the caller's descriptor stays open.
  thread_.join();
  if (master_ >= 0) close(master_);
  if (notify_ >= 0) close(notify_);
  close(wake_);
  master_ = notify_ = wake_ = -1;
  RemoveLink();
}

LineSettings PtyServer::CurrentLine() const {
  LineSettings line;
  line.framingKnown = false;  // a pseudo-terminal always reports 8 data bits, no parity
  termios t{};
  // Without a master, or if tcgetattr fails, baud and stop bits keep the defaults of LineSettings.
  if (master_ >= 0 && tcgetattr(master_, &t) == 0) {
    line.baud = BaudOf(cfgetospeed(&t));
    line.stopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 1;
  }
  return line;
}

// ---- The server thread -----------------------------------------------------------------------

void PtyServer::Run() {
  // Paced replies are due to the microsecond: no timer slack on this thread.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  // Each pass writes what is due, ends an overdue burst, finds the nearest deadline, sleeps and
  // handles events. output_, tx_, hostGone_ and master_ need no lock here, as no other thread
  // touches them while this one runs.
  for (;;) {
    const auto now = Clock::now();
    FlushOutput(now);
    std::vector<Emission> burst;
    {
      std::lock_guard lock(mutex_);
      // New bytes move lastInput_ and so restart the gap. With the default of 20 ms, input that
      // stops at 100 ms is judged at 120 ms or soon after.
      if (plc_.HasPendingInput() && now - lastInput_ >= options_.burstGap) {
        burst = plc_.EndOfBurst();
        Notify();
      }
    }
    // Outside the block above because Schedule locks mutex_ itself.
    if (!burst.empty()) Schedule(std::move(burst), now, CurrentLine());

    // Sleep until the next thing to do, or until a descriptor wakes us.
    std::optional<Clock::time_point> next;
    auto consider = [&](Clock::time_point t) { next = next ? std::min(*next, t) : t; };
    if (!output_.empty()) consider(output_.front().at);
    {
      std::lock_guard lock(mutex_);
      if (plc_.HasPendingInput()) consider(lastInput_ + options_.burstGap);
    }
    if (probing_ && hostGone_) consider(now + kProbeInterval);

    pollfd fds[3];
    nfds_t count = 0;
    fds[count++] = {wake_, POLLIN, 0};
    const int notifyAt = notify_ >= 0 && watch_ >= 0 ? static_cast<int>(count) : -1;
    if (notifyAt >= 0) fds[count++] = {notify_, POLLIN, 0};
    // A master without a host is left out because poll reports POLLHUP even when not asked for it,
    // and the loop would spin. POLLOUT is requested only with bytes in tx_, since a writable
    // master would otherwise wake the loop constantly.
    const int masterAt = master_ >= 0 && !hostGone_ ? static_cast<int>(count) : -1;
    if (masterAt >= 0) {
      fds[count++] = {master_, static_cast<short>(POLLIN | (tx_.empty() ? 0 : POLLOUT)), 0};
    }
    timespec wait{};
    timespec* waitPtr = nullptr;
    if (next) {
      // A deadline already past becomes zero, as ppoll rejects negative times. 1.5 s left gives
      // tv_sec 1 and tv_nsec 500000000; with no deadline waitPtr stays null and ppoll waits for a
      // descriptor.
      const auto left = std::max(Clock::duration::zero(), *next - Clock::now());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      wait.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
      wait.tv_nsec = static_cast<long>(ns % 1'000'000'000);
      waitPtr = &wait;
    }
    const int ready = ppoll(fds, count, waitPtr, nullptr);
    if (ready < 0 && errno != EINTR) {
      std::fprintf(stderr, "norvane-plcsim: poll failed: %s\n", std::strerror(errno));
      break;
    }
    if ((fds[0].revents & POLLIN) != 0) break;
    if (masterAt >= 0) {
      const short ev = fds[masterAt].revents;
      // POLLIN can come together with POLLHUP. Reading goes first so that the host's last bytes
      // reach the model; the hang-up is seen in a later pass.
      if ((ev & POLLIN) != 0) {
        ReadMaster(Clock::now());
      } else if ((ev & (POLLHUP | POLLERR)) != 0) {
        hostGone_ = true;
        // With a watch in place, HandleNotify reports the close to the model; doing it here too
        // would report it twice.
        if (probing_) {
          std::lock_guard lock(mutex_);
          plc_.HostClosed();
          Notify();
        }
      }
      if ((ev & POLLOUT) != 0) FlushOutput(Clock::now());
    }
    if (notifyAt >= 0 && (fds[notifyAt].revents & POLLIN) != 0) HandleNotify();
    if (probing_ && hostGone_ && master_ >= 0) {
      pollfd probe{master_, POLLIN, 0};
      // The zero time-out makes this a mere look. A result of 0 also means a host is attached,
      // because a missing one shows as POLLHUP.
      if (poll(&probe, 1, 0) >= 0 && (probe.revents & POLLHUP) == 0) {
        hostGone_ = false;
        HostOpened();
      }
    }
  }
  std::lock_guard lock(mutex_);
  finished_ = true;
  Notify();
}

void PtyServer::ReadMaster(Clock::time_point now) {
  std::uint8_t buf[4096];
  const ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) {
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    hostGone_ = true;  // EIO: the last slave descriptor was closed
    if (probing_) {
      std::lock_guard lock(mutex_);
      plc_.HostClosed();
      Notify();
    }
    return;
  }
  Timed chunk;
  chunk.bytes.assign(buf, buf + n);
  chunk.line = CurrentLine();
  bool pace = false;
  {
    std::lock_guard lock(mutex_);
    pace = plc_.config().pace;
  }
  // Paced, the request is complete when its last byte has crossed the wire; the reply is
  // worked out at once but goes out only after that (one wake-up per exchange, not two).
  chunk.at = now;
  // rxFree_ is when the incoming wire falls idle. At 1 ms a byte, 10 bytes read at 0 ms are
  // complete at 10 ms; 10 more read at 4 ms queue behind them and are complete at 20 ms.
  if (pace) {
    rxFree_ = std::max(rxFree_, now) + WireTime(chunk.line, chunk.bytes.size());
    chunk.at = rxFree_;
  }
  Feed(std::move(chunk));
}

void PtyServer::Feed(Timed chunk) {
  std::vector<Emission> emissions;
  {
    std::lock_guard lock(mutex_);
    emissions = plc_.Receive(chunk.bytes, chunk.line);
    lastInput_ = Clock::now();
    Notify();
  }
  // Replies are timed from the moment the request was complete on the wire, not from when
  // this thread got round to it: a late wake-up must not add to the PLC's answer time.
  Schedule(std::move(emissions), chunk.at, chunk.line);
}

// Turns each emission's delay after `done` into an absolute time. Paced bytes also wait for the
// outgoing wire: with `done` at 100 ms, a delay of 5 ms, txFree_ at 110 ms and 20 bytes of 1 ms
// each, they are due at 130 ms.
void PtyServer::Schedule(std::vector<Emission> emissions, Clock::time_point done,
                         const LineSettings& line) {
  bool pace = false;
  {
    std::lock_guard lock(mutex_);
    pace = plc_.config().pace;
  }
  for (Emission& e : emissions) {
    Timed t;
    t.at = done + std::chrono::duration_cast<Clock::duration>(e.at);
    t.hangUp = e.hangUp;
    t.comesBack = e.comesBack;
    if (!e.hangUp && pace) {
      // The bytes are on the host's side when their last bit has been sent.
      t.at = std::max(t.at, txFree_) + WireTime(line, e.bytes.size());
      txFree_ = t.at;
    }
    t.bytes = std::move(e.bytes);
    // upper_bound places an entry behind those with the same time, so emissions due together keep
    // the order in which the model gave them.
    const auto pos = std::upper_bound(output_.begin(), output_.end(), t.at,
                                      [](Clock::time_point a, const Timed& b) { return a < b.at; });
    output_.insert(pos, std::move(t));
  }
}

void PtyServer::FlushOutput(Clock::time_point now) {
  while (!output_.empty() && output_.front().at <= now) {
    Timed t = std::move(output_.front());
    output_.pop_front();
    if (t.hangUp) {
      HangUp(t.comesBack);
      return;
    }
    // With no host attached, due bytes are reported to the model and dropped, so a host that opens
    // later does not receive old replies.
    if (master_ < 0 || hostGone_) {
      std::lock_guard lock(mutex_);
      plc_.Undelivered(t.bytes.size());
      continue;
    }
    tx_.insert(tx_.end(), t.bytes.begin(), t.bytes.end());
  }
  // A write may take only part of tx_; the rest stays for the next round. Failures other than
  // EAGAIN and EINTR drop the remainder and report its size.
  while (!tx_.empty() && master_ >= 0 && !hostGone_) {
    const ssize_t n = write(master_, tx_.data(), tx_.size());
    if (n > 0) {
      tx_.erase(tx_.begin(), tx_.begin() + n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;  // POLLOUT brings us back
    std::lock_guard lock(mutex_);
    plc_.Undelivered(tx_.size());
    tx_.clear();
  }
}

void PtyServer::HandleNotify() {
  alignas(inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = read(notify_, buf, sizeof buf);
    if (n <= 0) return;
    // Events vary in length, so each step adds the header and ev->len.
    for (ssize_t at = 0; at < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if ((ev->mask & IN_IGNORED) != 0) {
        watch_ = -1;  // the node is gone
        continue;
      }
      // HangUp opens and closes an adopted slave itself; those two events are counted off here so
      // they do not pass for a host.
      if (selfEvents_ > 0) {
        --selfEvents_;
        continue;
      }
      if ((ev->mask & IN_OPEN) != 0) {
        hostGone_ = false;
        HostOpened();
      } else if ((ev->mask & IN_CLOSE) != 0) {
        // What the host wrote before it closed belongs before the close.
        pollfd probe{master_, POLLIN, 0};
        if (master_ >= 0 && poll(&probe, 1, 0) > 0 && (probe.revents & POLLIN) != 0) {
          ReadMaster(Clock::now());
        }
        std::lock_guard lock(mutex_);
        plc_.HostClosed();
        Notify();
      }
    }
  }
}

void PtyServer::HostOpened() {
  std::vector<Emission> emissions;
  {
    std::lock_guard lock(mutex_);
    emissions = plc_.HostOpened();
    Notify();
  }
  Schedule(std::move(emissions), Clock::now(), CurrentLine());
}

// Tells the model first, then discards queued output, which belonged to the connection now ending.
// An adopted slave keeps its node, so there comesBack matters only to the model; an owned terminal
// is closed and, if it comes back, replaced by a new one.
void PtyServer::HangUp(bool comesBack) {
  {
    std::lock_guard lock(mutex_);
    plc_.HungUp(comesBack);
    Notify();
  }
  output_.clear();
  tx_.clear();
  if (!ownsMaster_) {
    // Adopted: the master is not ours to close; hang up every descriptor of the slave instead.
    const int slave = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave >= 0) {
      selfEvents_ += watch_ >= 0 ? 2 : 0;
      if (ioctl(slave, TIOCVHANGUP) != 0) {
        std::fprintf(stderr, "norvane-plcsim: cannot hang up %s: %s\n", slavePath_.c_str(),
                     std::strerror(errno));
      }
      close(slave);
    }
    hostGone_ = true;
    return;
  }
  // Our own pseudo-terminal: closing the master closes the PLC's end; the slave goes away.
  if (watch_ >= 0) inotify_rm_watch(notify_, watch_);
  watch_ = -1;
  close(master_);
  master_ = -1;
  // Has to precede the change of slavePath_, because RemoveLink compares the link's target with
  // it.
  RemoveLink();
  hostGone_ = false;
  // Without a return master_ stays -1, and the thread lives on so that Stop still ends it in the
  // usual way.
  if (!comesBack) return;
  std::string error;
  std::string slave;
  const int fd = OpenMaster(slave, error);
  if (fd < 0) {
    std::fprintf(stderr, "norvane-plcsim: %s\n", error.c_str());
    return;
  }
  {
    // SlavePath may be copying the string on another thread. A link that cannot be made below is
    // only reported, as the new slave is still reachable by this path.
    std::lock_guard lock(mutex_);
    slavePath_ = slave;
  }
  master_ = fd;
  if (!MakeLink(error)) std::fprintf(stderr, "norvane-plcsim: %s\n", error.c_str());
  probing_ = !WatchSlave();
}

}  // namespace norvane::sim
