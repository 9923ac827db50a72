#include "cli/terminal_echo.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>

namespace norvane::cli {

namespace {

bool InForeground() {
  return ::isatty(STDERR_FILENO) == 1 && ::tcgetpgrp(STDERR_FILENO) == ::getpgrp();
}

// Sets the terminal's settings (after dropping the keys typed, with `flush`) without the
// process being stopped for it by SIGTTOU, should it have gone to the background since it
// looked: the signal is held back for the calls.
bool SetTerminal(const termios& settings, bool flush) {
  sigset_t ttou;
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &before);
  if (flush) ::tcflush(STDERR_FILENO, TCIFLUSH);
  const bool ok = ::tcsetattr(STDERR_FILENO, TCSANOW, &settings) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return ok;
}

}  // namespace

void TerminalEchoOff::TurnOff() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (restored_ || changed_ || !InForeground()) return;
  if (::tcgetattr(STDERR_FILENO, &saved_) != 0 || (saved_.c_lflag & ECHO) == 0) return;
  termios quiet = saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  changed_ = SetTerminal(quiet, /*flush=*/false);
}

TerminalEchoOff::~TerminalEchoOff() { Restore(); }

void TerminalEchoOff::Restore() {
  std::lock_guard<std::mutex> lock(mutex_);
  restored_ = true;
  if (!changed_) return;
  changed_ = false;
  if (InForeground()) SetTerminal(saved_, /*flush=*/true);
}

}  // namespace norvane::cli
