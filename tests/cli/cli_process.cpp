/*
 * Spawns a program with its standard descriptors arranged, gathers its output through pipes and
 * reaps it. Start prepares everything; the WaitFor calls and Finish then pull output through
 * Collect into the same two buffers, so text seen while waiting still reaches the result. Finish
 * comes last: it empties the buffers, closes the descriptors and clears pid_. It also checks the
 * JSON output by running a schema checker through RunProcess, and so through this class again.
 */
#include "tests/cli/cli_process.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace norvane::testing {

namespace {

// Both ends are close-on-exec, so the child keeps only the duplicates made on 0 to 2. There is no
// destructor: Start closes the ends or hands them to the ChildProcess. After a failed pipe2 both
// stay -1.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
};

// Resetting the descriptor to -1 makes a second call harmless, even if the number has been reused
// since.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Arranges descriptor `target` of the child; for a pipe, `pipeEnd` is the child's end.
void Arrange(posix_spawn_file_actions_t& actions, const StdStream& stream, int target,
             int pipeEnd) {
  switch (stream.kind) {
    case StdStream::Kind::Pipe: posix_spawn_file_actions_adddup2(&actions, pipeEnd, target); break;
    case StdStream::Kind::Closed: posix_spawn_file_actions_addclose(&actions, target); break;
    case StdStream::Kind::File:
      posix_spawn_file_actions_addopen(&actions, target, stream.path.c_str(), stream.flags, 0);
      break;
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& input) {
  SpawnOptions options;
  options.input = input;
  Start(argv, options);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
  Start(argv, options);
}

void ChildProcess::Start(const std::vector<std::string>& argv, const SpawnOptions& options) {
  argv_ = argv;
  outStream_ = options.out;
  // The loop stops one short of the end because the option needs a value after it; if it is
  // repeated, the last one counts.
  for (std::size_t i = 0; i + 1 < argv.size(); ++i) {
    if (argv[i] == "--history-file") historyFile_ = argv[i + 1];
  }
  std::error_code error;
  // The size has to be taken before the spawn, or this run's own records could be skipped. A file
  // that does not exist yet leaves 0, so all of it is checked later.
  if (!historyFile_.empty() && std::filesystem::is_regular_file(historyFile_, error)) {
    historyAt_ = std::filesystem::file_size(historyFile_, error);
  }
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  Arrange(actions, options.in, 0, in.read);
  Arrange(actions, options.out, 1, out.write);
  Arrange(actions, options.err, 2, err.write);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, so a runner started with SIGHUP ignored would
  // otherwise pass that on to the child.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The environment array stores a pointer into this string, so it must live until posix_spawn
  // returns.
  const std::string stateEntry = "XDG_STATE_HOME=" + options.stateHome;
  std::vector<char*> env;
  if (!options.stateHome.empty()) env.push_back(const_cast<char*>(stateEntry.c_str()));
  for (char** e = environ; *e != nullptr; ++e) {
    // The inherited entry is dropped when the test names its own folder, so the child never sees
    // two values for the variable.
    if (options.stateHome.empty() || !std::string_view(*e).starts_with("XDG_STATE_HOME=")) {
      env.push_back(*e);
    }
  }
  env.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must give up the child's ends: while it held a write end itself, reading that pipe
  // would never reach the end.
  CloseFd(in.read);
  CloseFd(out.write);
  CloseFd(err.write);
  // Pipes are made for all three streams; those not asked for are closed here, and their -1 later
  // tells Finish and Collect that there is nothing to watch.
  if (options.in.kind != StdStream::Kind::Pipe) CloseFd(in.write);
  if (options.out.kind != StdStream::Kind::Pipe) CloseFd(out.read);
  if (options.err.kind != StdStream::Kind::Pipe) CloseFd(err.read);
  // pid_ stays -1 here, which is how Started and Finish recognise a failed start.
  if (spawned != 0) {
    CloseFd(in.write);
    CloseFd(out.read);
    CloseFd(err.read);
    startError_ = "cannot start " + argv[0];
    return;
  }
  pid_ = pid;
  out_ = out.read;
  err_ = err.read;
  // The input is small: it fits the pipe, so writing it before reading cannot block.
  if (in.write >= 0 && !options.input.empty()) {
    const ssize_t written = ::write(in.write, options.input.data(), options.input.size());
    (void)written;
  }
  if (options.holdInput) {
    in_ = in.write;
  } else {
    CloseFd(in.write);
  }
}

ChildProcess::~ChildProcess() {
  // With an output pipe still open, the zero limit has passed at Finish's first look at the clock,
  // so the child is killed rather than waited for.
  if (pid_ > 0) Finish(std::chrono::milliseconds(0));
}

void ChildProcess::Signal(int signal) const {
  // The test matters beyond a failed start: kill with -1 would address every process the user may
  // signal.
  if (pid_ > 0) ::kill(pid_, signal);
}

ProcessResult ChildProcess::Finish(std::chrono::milliseconds limit) {
  ProcessResult result;
  // This also catches a second Finish, which returns an empty result with exit status -1.
  if (pid_ <= 0) {
    result.err = startError_;
    return result;
  }
  // One deadline covers both stages: if the pipes end after 15 s of a 20 s limit, 5 s remain for
  // the process to exit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
        .count();
  };
  // A pipe ends only when every holder of its write end has closed it, so a process the child
  // leaves behind can keep this loop going up to the limit.
  while (out_ >= 0 || err_ >= 0) {
    if (left() <= 0) {
      result.timedOut = true;
      ::kill(pid_, SIGKILL);
      break;
    }
    if (!Collect(left())) break;
  }
  result.out = std::move(outSoFar_);
  result.err = std::move(errSoFar_);
  CloseFd(out_);
  CloseFd(err_);
  // Without a pipe to watch (or once both ended), the end of the process itself is waited for,
  // still within the limit.
  if (!result.timedOut) {
    // A pidfd becomes readable when the process ends, which gives poll a time limit that waitpid
    // does not have.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd >= 0) {
      pollfd fd{pidfd, POLLIN, 0};
      const long long wait = left();
      if (wait <= 0 || ::poll(&fd, 1, static_cast<int>(wait)) == 0) {
        result.timedOut = true;
        ::kill(pid_, SIGKILL);
      }
      ::close(pidfd);
    }
  }
  // Held input is closed only now, so a child that reads until end of input runs into the limit.
  CloseFd(in_);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Once reaped, the number may belong to another process, so it must not be signalled again.
  pid_ = -1;
  result.signaled = WIFSIGNALED(status);
  // A child killed at the limit by SIGKILL (9) gives 137 with signaled set; one that itself exits
  // with 137 gives the same number with signaled false.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  CheckJsonOutput(result);
  return result;
}

namespace {

// The lines of `text` that are JSON objects (those that start with '{').
std::string JsonLines(std::string_view text) {
  std::string lines;
  while (!text.empty()) {
    // A last line without a newline ends at the text's size. For "x\n{}" the first pass drops two
    // characters, the second keeps "{}" and clamps the removal from 3 to 2.
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (text.front() == '{') lines.append(text.substr(0, end)).append("\n");
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

std::string FileFrom(const std::string& path, std::uintmax_t at) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(static_cast<std::streamoff>(at));
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

void ExpectJsonLinesFollow(const std::string& schema, const std::string& text,
                           const std::string& what) {
  // Text without a JSON line passes without starting the checker.
  const std::string lines = JsonLines(text);
  if (lines.empty()) return;
  // The counter separates the checks within one process, the pid those of test programs running
  // side by side.
  static int checks = 0;
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() /
      ("norvane-json-check-" + std::to_string(::getpid()) + "-" + std::to_string(++checks));
  // The unnamed stream is closed at the end of this statement, so the checker finds the file
  // complete.
  std::ofstream(scratch, std::ios::binary) << lines;
  const ProcessResult check =
      RunProcess({NORVANE_PYTHON, NORVANE_JSON_SCHEMA_CHECK, schema, scratch.string()},
                 std::chrono::seconds(120));
  std::filesystem::remove(scratch);
  // A checker that could not start (-1) or was killed at its limit (137) fails the test as well.
  if (check.exitStatus != 0) {
    ADD_FAILURE() << what << " does not follow records/schema/" << schema << ":\n" << check.err;
  }
}

void ChildProcess::CheckJsonOutput(const ProcessResult& result) const {
  // Other programs are let through unchecked; this also stops the checker's own run from starting
  // another check.
  if (argv_.empty() || std::filesystem::path(argv_[0]).filename() != "norvane-fwupdate-cli") {
    return;
  }
  const auto has = [&](std::string_view option) {
    // Whole words are compared, so --history-file does not count as --history.
    return std::find(argv_.begin() + 1, argv_.end(), option) != argv_.end();
  };
  const std::string stdoutSchema = has("--history") ? "history-record.schema.json"
                                                    : "cli-event.schema.json";
  std::string printed = result.out;
  std::error_code error;
  if (outStream_.kind == StdStream::Kind::File &&
      std::filesystem::is_regular_file(outStream_.path, error)) {
    printed = FileFrom(outStream_.path, 0);
  }
  ExpectJsonLinesFollow(stdoutSchema, printed, "A line the command line printed");
  // Only what was appended is checked: a file of 300 bytes at the start and 450 now yields its
  // last 150.
  if (!historyFile_.empty() && !has("--history") &&
      std::filesystem::is_regular_file(historyFile_, error)) {
    ExpectJsonLinesFollow("history-record.schema.json", FileFrom(historyFile_, historyAt_),
                          "A record the command line appended to " + historyFile_);
  }
}

bool ChildProcess::Collect(long long waitMs) {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  // An interrupted poll leaves both revents at 0, so nothing is read and the caller goes round
  // again with the time it has left.
  if (::poll(fds, 2, static_cast<int>(waitMs)) < 0 && errno != EINTR) return false;
  char buffer[4096];
  for (int i = 0; i < 2; ++i) {
    int& fd = i == 0 ? out_ : err_;
    // Any event counts, not just POLLIN, because a closed pipe may report only a hang-up; the read
    // then returns 0 and the descriptor is closed.
    if (fd < 0 || fds[i].revents == 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      (i == 0 ? outSoFar_ : errSoFar_).append(buffer, static_cast<std::size_t>(n));
    } else {
      CloseFd(fd);
    }
  }
  // A poll that timed out also returns true while a pipe is open, so callers must watch their own
  // deadline.
  return out_ >= 0 || err_ >= 0;
}

bool ChildProcess::WaitForOut(std::string_view text, std::chrono::milliseconds limit) {
  return WaitForText(outSoFar_, text, limit);
}

bool ChildProcess::WaitForErr(std::string_view text, std::chrono::milliseconds limit) {
  return WaitForText(errSoFar_, text, limit);
}

bool ChildProcess::WaitForText(const std::string& collected, std::string_view text,
                               std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // `collected` refers to the buffer Collect appends to. Searching all of it finds text split
  // between two reads, and text that arrived during an earlier wait.
  while (collected.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (pid_ <= 0 || left <= 0 || !Collect(left)) return false;
  }
  return true;
}

namespace {

// The signals pending for a process or a thread, from one "SigPnd:" or "ShdPnd:" line of its
// status file; every line of that kind is or-ed in.
unsigned long long PendingIn(const std::string& statusPath, std::string_view field) {
  std::ifstream status(statusPath);
  unsigned long long pending = 0;
  for (std::string line; std::getline(status, line);) {
    // The field must start the line; the rest is a hexadecimal mask. A file that cannot be read
    // gives 0.
    if (line.rfind(field, 0) == 0) pending |= std::stoull(line.substr(field.size()), nullptr, 16);
  }
  return pending;
}

bool SignalPending(int pid, int signal) {
  // Signal n is bit n - 1: SIGTERM (15) is 0x4000.
  const unsigned long long bit = 1ULL << (signal - 1);
  const std::string proc = "/proc/" + std::to_string(pid);
  if (PendingIn(proc + "/status", "ShdPnd:") & bit) return true;
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ignored)) {
    if (PendingIn(task.path().string() + "/status", "SigPnd:") & bit) return true;
  }
  return false;
}

}  // namespace

bool WaitUntilSignalTaken(int pid, int signal, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The signal must be sent before this call, since one not yet pending looks the same as one
  // already taken. So does a process whose status can no longer be read.
  while (SignalPending(pid, signal)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const std::string& input) {
  ChildProcess child(argv, input);
  return child.Finish(limit);
}

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const SpawnOptions& options) {
  ChildProcess child(argv, options);
  return child.Finish(limit);
}

std::string LastLine(const std::string& text) {
  std::string t = text;
  // Only one line end is removed: "a\nb\n" gives "b", while "a\n\n" gives an empty line.
  if (!t.empty() && t.back() == '\n') t.pop_back();
  const auto pos = t.rfind('\n');
  return pos == std::string::npos ? t : t.substr(pos + 1);
}

}  // namespace norvane::testing
