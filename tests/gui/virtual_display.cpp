/*
 * Runs an Xvfb server as a child process and sends it key presses by running xdotool. The
 * constructor reads the display number from a pipe and puts it into this process's environment,
 * where xdotool later finds it, so a display must exist before keys are sent. Failures come back
 * as texts, through error() or the return values, with an empty text meaning success. The
 * destructor ends and reaps the server.
 */
#include "tests/gui/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/gui/gui_fixture.h"

extern char** environ;

namespace norvane::testing {

namespace {

constexpr int kStartLimitMs = 10000;
constexpr int kKeyLimitMs = 10000;

}  // namespace

VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "no pipe for Xvfb's display number";
    return;
  }
  // Xvfb picks a free display number and writes it to the descriptor given by -displayfd.
  const std::string displayFd = std::to_string(fds[1]);
  const char* argv[] = {"Xvfb",      "-displayfd", displayFd.c_str(),
                        "-screen",   "0",          "1366x768x24",
                        "-nolisten", "tcp",        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only the reading end is closed in the child; the writing end must stay open under the number
  // passed in argv.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv),
                                   environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, an Xvfb that exits early ends the pipe, and the read below
  // returns 0 instead of waiting out the limit.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    error_ = "Xvfb could not be started (is the xvfb package installed?)";
    return;
  }
  // Stored before the number is known, so the destructor also ends a server that never reported
  // one.
  pid_ = pid;
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  // The limit applies to each wait for a byte, not to the whole number. The bytes "99" and a
  // newline give display ":99".
  while (poll(&wait, 1, kStartLimitMs) > 0) {
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    error_ = "Xvfb did not report its display within " + std::to_string(kStartLimitMs) + " ms";
    return;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // Allows about 5 s (100 times 50 ms) for a normal exit before SIGKILL. waitpid returns 0 while
  // the server still runs.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    usleep(50 * 1000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

namespace {

std::string RunXdotool(const QStringList& arguments) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), arguments);
  if (!xdotool.waitForStarted(kKeyLimitMs)) {
    return "xdotool could not be started (is the xdotool package installed?)";
  }
  // The event loop runs meanwhile: the window takes each key as the server delivers it.
  if (!WaitFor([&] { return xdotool.state() == QProcess::NotRunning; },
               std::chrono::milliseconds(kKeyLimitMs))) {
    xdotool.kill();
    xdotool.waitForFinished(kKeyLimitMs);
    return "xdotool did not finish within " + std::to_string(kKeyLimitMs) + " ms";
  }
  if (xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0) {
    return "xdotool failed: " + xdotool.readAllStandardError().toStdString();
  }
  return {};
}

}  // namespace

std::string PressRealKeys(const QStringList& keys) {
  return RunXdotool(QStringList{QStringLiteral("key")} + keys);
}

// One xdotool process does the whole sequence, so starting processes does not add to the hold:
// 1500 ms becomes "sleep 1.5". Keep `heldMs` well below kKeyLimitMs, or xdotool is killed before
// it sends the keyup.
std::string HoldRealKey(const QString& key, int heldMs) {
  return RunXdotool({QStringLiteral("keydown"), key, QStringLiteral("sleep"),
                     QString::number(heldMs / 1000.0), QStringLiteral("keyup"), key});
}

}  // namespace norvane::testing
