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

#include "bench/sample_stats.h"

namespace norvane::bench {

namespace {

double TimevalSeconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

ChildUsage RunChild(const std::vector<std::string>& argv, double timeLimitSeconds,
                    const std::vector<std::string>& extraEnv) {
  ChildUsage usage;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return usage;

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const double start = Now();
  const pid_t pid = fork();
  if (pid < 0) {
    close(out[0]);
    close(out[1]);
    return usage;
  }
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    for (const auto& e : extraEnv) putenv(const_cast<char*>(e.c_str()));
    execv(args[0], args.data());
    _exit(127);
  }
  usage.started = true;
  close(out[1]);

  const double deadline = start + timeLimitSeconds;
  char buf[4096];
  for (;;) {
    const double left = deadline - Now();
    if (left <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min(left, 1.0) * 1000) + 1);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;  // the child closed its output: it is ending
    usage.output.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);

  int status = 0;
  rusage ru{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &ru);
    if (done == pid) break;
    if (Now() >= deadline) {
      kill(pid, SIGKILL);  // our own child, by its id
      usage.timedOut = true;
      wait4(pid, &status, 0, &ru);
      break;
    }
    const timespec tick{0, 10'000'000};  // 10 ms between looks at an ending child
    nanosleep(&tick, nullptr);
  }
  usage.wallSeconds = Now() - start;
  usage.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  usage.userSeconds = TimevalSeconds(ru.ru_utime);
  usage.systemSeconds = TimevalSeconds(ru.ru_stime);
  usage.peakRssKiB = ru.ru_maxrss;
  return usage;
}

}  // namespace norvane::bench
