#include "cli/progress_reporter.h"

#include "cli/json_text.h"

namespace norvane::cli {

namespace {
// While the loader erases or programs, the values change quickly and are looked at more often
// than the window repaints (every 100 ms), so that a short phase is not missed by the lines and
// the JSON objects. Before that (handshake, checks, prompts, waits) they change at most once per
// exchange, and a slower look keeps the program asleep while it waits on a silent line.
constexpr std::chrono::milliseconds kBusyPeriod(25);
constexpr std::chrono::milliseconds kIdlePeriod(400);
// The live bar is redrawn at most this often.
constexpr std::chrono::milliseconds kBarPeriod(100);
}  // namespace

ProgressReporter::ProgressReporter(SharedState& state, Console& console, ReportStyle style,
                                   int columns)
    : state_(state), console_(console), style_(style), columns_(columns) {}

ProgressReporter::~ProgressReporter() { Stop(); }

void ProgressReporter::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (style_ == ReportStyle::LiveBar) console_.ClearLive();
}

void ProgressReporter::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  timerRunning_ = true;
  timerStart_ = std::chrono::steady_clock::now();
  secondsCounted_ = 0;
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void ProgressReporter::StopSecondsTimer() {
  std::lock_guard<std::mutex> lock(mutex_);
  TickLocked(std::chrono::steady_clock::now());  // a second that has fully passed still counts
  timerRunning_ = false;
}

void ProgressReporter::SetPromptOpen(bool open) {
  std::lock_guard<std::mutex> lock(mutex_);
  promptOpen_ = open;
  if (open && style_ == ReportStyle::LiveBar) console_.ClearLive();
}

void ProgressReporter::Freeze() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (frozen_) return;
  ReportLocked();
  frozen_ = true;
  if (style_ == ReportStyle::LiveBar) console_.ClearLive();
}

void ProgressReporter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  auto next = std::chrono::steady_clock::now();
  while (!stopping_) {
    const auto period = Get(state_.flashStatus) == kIdle ? kIdlePeriod : kBusyPeriod;
    next += period;
    wake_.wait_until(lock, next, [this] { return stopping_; });
    if (stopping_) break;
    const auto now = std::chrono::steady_clock::now();
    if (now - next > period) next = now;  // fell behind (suspended): do not catch up in a burst
    TickLocked(now);
    if (!frozen_) ReportLocked();
  }
}

void ProgressReporter::TickLocked(std::chrono::steady_clock::time_point now) {
  if (!timerRunning_) return;
  const auto due = std::chrono::duration_cast<std::chrono::seconds>(now - timerStart_).count();
  for (; secondsCounted_ < due; ++secondsCounted_) {
    Set(state_.elapsedTime, Get(state_.elapsedTime) + 1);
  }
}

void ProgressReporter::ReportLocked() {
  const StatusSample now = SampleStatus(state_);
  // The transfer starts only after a completed erase. An erase short enough to fall between two
  // looks is still reported, as it ended: at 100 % (the lines do so in StepLines).
  if (style_ == ReportStyle::Json && last_.phase == kIdle && now.phase == kProgramming) {
    StatusSample erased = now;
    erased.phase = kErasing;
    erased.progress = 100;
    ReportSampleLocked(erased);
  }
  ReportSampleLocked(now);
}

void ProgressReporter::ReportSampleLocked(const StatusSample& now) {
  switch (style_) {
    case ReportStyle::Json:
      if (!reportedOnce_ || !now.SameProgress(last_)) console_.Out(StatusEvent(now));
      break;
    case ReportStyle::Lines:
      // Compared with the idle start, so that the first line is the first phase. Every 10 %
      // step gets its line, also those a fast transfer passes between two looks.
      for (const StatusSample& line : StepLines(last_, now)) console_.Err(StatusLine(line));
      break;
    case ReportStyle::LiveBar: {
      const auto at = std::chrono::steady_clock::now();
      if (promptOpen_ || (reportedOnce_ && at - lastBarAt_ < kBarPeriod)) return;  // keep last_
      if (!reportedOnce_ || !now.SameProgress(last_) || now.elapsed != last_.elapsed) {
        console_.Live(LiveBar(now, columns_));
        lastBarAt_ = at;
      }
      break;
    }
  }
  reportedOnce_ = true;
  last_ = now;
}

}  // namespace norvane::cli
