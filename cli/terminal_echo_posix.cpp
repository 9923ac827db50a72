#include "cli/terminal_echo.h"

#include <csignal>

#include <pthread.h>
#include <unistd.h>

namespace norvane::cli {

namespace {

// Sets the terminal's settings without the process being stopped for it: a program that was
// put in the background meanwhile would get SIGTTOU, which is held back for the call.
bool SetTerminal(const termios& settings) {
  sigset_t ttou;
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &before);
  const bool ok = ::tcsetattr(STDERR_FILENO, TCSANOW, &settings) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return ok;
}

}  // namespace

TerminalEchoOff::TerminalEchoOff() {
  if (::isatty(STDERR_FILENO) != 1 || ::tcgetpgrp(STDERR_FILENO) != ::getpgrp()) return;
  if (::tcgetattr(STDERR_FILENO, &saved_) != 0 || (saved_.c_lflag & ECHO) == 0) return;
  termios quiet = saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  changed_ = SetTerminal(quiet);
}

TerminalEchoOff::~TerminalEchoOff() { Restore(); }

void TerminalEchoOff::Restore() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!changed_) return;
  // Keys typed unseen meanwhile are dropped, not handed to the shell as a command line.
  ::tcflush(STDERR_FILENO, TCIFLUSH);
  SetTerminal(saved_);
  changed_ = false;
}

}  // namespace norvane::cli
