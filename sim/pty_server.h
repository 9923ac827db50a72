// The simulated PLC on the master side of a pseudo-terminal, served by a thread of its own.
//
// The host opens the slave side like a serial port. The server reads the line settings the host
// put on the slave with tcgetattr on the master (the pair shares them; a pseudo-terminal keeps
// the baud rate and stop bits, but always reports 8 data bits and no parity). It notices the
// host closing and reopening the slave (the re-plug, the power cycle) through inotify events on
// the slave's node; while no host is attached it waits in poll() without a time-out and does not
// touch the master (which would report a hang-up at once). Where inotify cannot watch the node it
// falls back to probing the master every 50 ms while no host is attached.
//
//   std::string error;
//   auto server = sim::PtyServer::Open(config, {.linkPath = "/tmp/plc"}, error);
//   ... the host opens server->SlavePath() (or /tmp/plc) ...
//   server->WaitForUpdates(1, 60s);  then server->Report().image, .violations
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_plc.h"

namespace norvane::sim {

struct PtyServerOptions {
  // A symbolic link to the slave, made at the start and removed at the end; empty: none.
  std::string linkPath;
  // Input that stays incomplete this long is judged as a broken request.
  std::chrono::milliseconds burstGap{20};
};

class PtyServer {
 public:
  // Opens a new pseudo-terminal and serves its master.
  static std::unique_ptr<PtyServer> Open(SimConfig config, PtyServerOptions options,
                                         std::string& error);
  // Serves an existing master (for instance the one a umockdev testbed made for its tty
  // node). The server works on a duplicate; the caller keeps and closes its own descriptor.
  // A hang-up fault then hangs up the slave (TIOCVHANGUP) instead of closing the master.
  static std::unique_ptr<PtyServer> Adopt(int masterFd, SimConfig config, PtyServerOptions options,
                                          std::string& error);

  ~PtyServer();  // Stop()
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // The slave's path. A hang-up fault that comes back opens a new pseudo-terminal; the link
  // path then points to the new slave.
  std::string SlavePath() const;
  SimReport Report() const;
  // What a monitor needs while the server runs, without copying the image.
  struct Status {
    PlcMode mode = PlcMode::Application;
    SimCounters counters;
    std::size_t violations = 0;
  };
  Status CurrentStatus() const;
  std::vector<std::string> Violations() const;
  // Waits until `done` holds for the simulated PLC (checked after every event), at most
  // `timeout`. `done` runs under the server's lock: keep it short.
  bool WaitUntil(const std::function<bool(const SimPlc&)>& done,
                 std::chrono::milliseconds timeout) const;
  // Waits until `updates` transfers have been completed.
  bool WaitForUpdates(int updates, std::chrono::milliseconds timeout) const;
  // Ends the thread (bounded: it aborts the program if the thread does not end in 5 s) and
  // removes the link. Idempotent.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;
  struct Timed {
    Clock::time_point at;
    std::vector<std::uint8_t> bytes;
    LineSettings line;  // input: the settings it came at
    // input: when it was complete (paced: when its last byte has crossed the wire)
    bool hangUp = false;  // output: close the PLC's end
    bool comesBack = false;
  };

  PtyServer(SimConfig config, PtyServerOptions options);
  bool Start(int masterFd, bool owned, std::string& error);
  bool MakeLink(std::string& error);
  void RemoveLink();
  bool WatchSlave();
  void Run();
  void ReadMaster(Clock::time_point now);
  void HandleNotify();
  void Feed(Timed chunk);
  void Schedule(std::vector<Emission> emissions, Clock::time_point done, const LineSettings& line);
  void FlushOutput(Clock::time_point now);
  void HostOpened();
  void HangUp(bool comesBack);
  LineSettings CurrentLine() const;
  void Notify();

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  SimPlc plc_;
  PtyServerOptions options_;
  std::string slavePath_;
  int master_ = -1;
  bool ownsMaster_ = true;  // false: adopted, hang-ups go through the slave
  int wake_ = -1;           // eventfd: Stop
  int notify_ = -1;         // inotify on the slave node, or -1
  int watch_ = -1;
  int selfEvents_ = 0;     // inotify events caused by the server's own opens, to skip
  bool hostGone_ = false;  // the master reported a hang-up: no host attached
  bool probing_ = false;   // no inotify: probe the master while no host is attached

  std::deque<Timed> output_;      // emissions waiting for their time, in time order
  std::vector<std::uint8_t> tx_;  // due bytes not yet written
  Clock::time_point rxFree_{}, txFree_{}, lastInput_{};

  std::thread thread_;
  bool finished_ = false;
  bool stopped_ = false;
};

}  // namespace norvane::sim
