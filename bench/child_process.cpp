/*
 * Runs a program under fork and execve, gathers its stdout and stderr through one pipe, and takes
 * its exit status and resource use from wait4. WaitForLine and Wait both fill the same output
 * buffer through ReadSome, so a caller can first watch for a line and then still get the whole
 * text from Wait. For a simulator the order is construct, SimulatorPort, then StopSimulator, which
 * signals the child and ends in Wait.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "bench/sample_stats.h"

namespace norvane::bench {

namespace {

double TimevalSeconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

// When the pipe or the fork fails, pid_ stays -1 and started() is false. A failed execve still
// counts as started and shows up as exit status 127.
Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
  int out[2];
  // Close-on-exec keeps the raw pipe ends out of executed programs; the copies dup2 makes on
  // stdout and stderr lack the flag and survive.
  if (pipe2(out, O_CLOEXEC) != 0) return;
  // Everything the child needs is made before fork, so that the child only calls what is safe
  // between fork and exec.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> entries = extraEnv;
  const bool stateNamed = std::any_of(extraEnv.begin(), extraEnv.end(), [](const std::string& e) {
    return std::string_view(e).starts_with("XDG_STATE_HOME=");
  });
  if (!stateNamed) {
    char folder[] = "/tmp/norvane-bench-state-XXXXXX";
    if (mkdtemp(folder) != nullptr) {
      stateHome_ = folder;
      entries.push_back("XDG_STATE_HOME=" + stateHome_);
    }
  }
  std::vector<char*> env;
  // These pointers borrow from entries, so it must not grow after this point.
  for (const auto& e : entries) env.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // Keeping the '=' makes the match exact: "PATH=" is no prefix of "PATHEXT=x".
    const std::string_view name = entry.substr(0, entry.find('=') + 1);  // "NAME="
    bool replaced = false;
    for (const auto& x : entries) replaced = replaced || std::string_view(x).starts_with(name);
    if (!replaced) env.push_back(*e);
  }
  env.push_back(nullptr);

  start_ = Now();
  const pid_t pid = fork();
  if (pid < 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    execve(args[0], args.data(), env.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  pid_ = pid;
  out_ = out[0];
  // While the parent held this write end, its reads would never see the end of the output.
  close(out[1]);
}

Child::~Child() {
  // Once reaped, the id may belong to another process, so it is not signalled again.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);  // our own child, by its id
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (!stateHome_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(stateHome_, ignored);
  }
}

bool Child::ReadSome(double timeLimitSeconds) {
  if (eof_) return false;
  pollfd p{out_, POLLIN, 0};
  // The added millisecond keeps a remainder such as 0.0004 s from becoming a zero timeout and a
  // busy loop.
  const int r = poll(&p, 1, static_cast<int>(std::max(0.0, timeLimitSeconds) * 1000) + 1);
  if (r <= 0) return r < 0 && errno == EINTR;
  char buf[4096];
  const ssize_t n = read(out_, buf, sizeof buf);
  if (n <= 0) {
    eof_ = true;  // the child closed its output: it is ending
    return false;
  }
  output_.append(buf, static_cast<std::size_t>(n));
  return true;
}

std::string Child::WaitForLine(const std::string& needle, double timeLimitSeconds) {
  const double deadline = Now() + timeLimitSeconds;
  for (;;) {
    // Takes complete lines only; scanned_ moves past each, so a later call resumes after the line
    // returned here.
    for (;;) {
      const std::size_t end = output_.find('\n', scanned_);
      if (end == std::string::npos) break;
      std::string line = output_.substr(scanned_, end - scanned_);
      scanned_ = end + 1;
      if (line.find(needle) != std::string::npos) return line;
    }
    const double left = deadline - Now();
    if (left <= 0 || eof_) return {};
    ReadSome(std::min(left, 1.0));
  }
}

ChildUsage Child::Wait(double timeLimitSeconds) {
  ChildUsage usage;
  if (pid_ <= 0 || reaped_) return usage;
  usage.started = true;
  const double deadline = Now() + timeLimitSeconds;
  while (!eof_ && Now() < deadline) ReadSome(std::min(deadline - Now(), 1.0));

  int status = 0;
  rusage ru{};
  for (;;) {
    if (wait4(pid_, &status, WNOHANG, &ru) == pid_) break;
    if (Now() >= deadline) {
      kill(pid_, SIGKILL);  // our own child, by its id
      usage.timedOut = true;
      wait4(pid_, &status, 0, &ru);
      break;
    }
    const timespec tick{0, 10'000'000};  // 10 ms between looks at an ending child
    nanosleep(&tick, nullptr);
  }
  reaped_ = true;
  usage.wallSeconds = Now() - start_;
  // A child killed by SIGKILL (9) gives 137.
  usage.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  usage.userSeconds = TimevalSeconds(ru.ru_utime);
  usage.systemSeconds = TimevalSeconds(ru.ru_stime);
  usage.peakRssKiB = ru.ru_maxrss;
  usage.wakeUps = ru.ru_nvcsw;
  usage.output = output_;
  return usage;
}

ChildUsage RunChild(const std::vector<std::string>& argv, double timeLimitSeconds,
                    const std::vector<std::string>& extraEnv) {
  Child child(argv, extraEnv);
  return child.Wait(timeLimitSeconds);
}

std::string SimulatorPort(Child& sim, double timeLimitSeconds) {
  const std::string line = sim.WaitForLine("/dev/", timeLimitSeconds);
  const std::size_t at = line.find("/dev/");
  if (!sim.started() || at == std::string::npos) return {};
  const std::string path = line.substr(at);
  // "/dev/pts/5 (ready)" is cut to "/dev/pts/5".
  return path.substr(0, path.find_first_of(" \t\r)"));
}

PlcVerdict StopSimulator(Child& sim, double timeLimitSeconds) {
  PlcVerdict v;
  if (!sim.started()) return v;
  kill(sim.pid(), SIGTERM);  // our own child, by its id
  v.usage = sim.Wait(timeLimitSeconds);
  const std::string& said = v.usage.output;
  // The simulator must exit with 0 by itself on SIGTERM; dying from the signal gives 143 and fails
  // both verdicts.
  const bool clean = v.usage.exitStatus == 0 && !v.usage.timedOut &&
                     said.find("violation:") == std::string::npos;
  v.intact = clean && said.find("received the image byte for byte") != std::string::npos;
  v.untouched = clean && said.find("untouched: no loader request") != std::string::npos;
  return v;
}

}  // namespace norvane::bench
