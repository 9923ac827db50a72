#include "cli/progress_reporter.h"

#include "cli/json_text.h"

namespace norvane::cli {

namespace {
// The values are looked at more often than the window repaints (every 100 ms), so that a short
// phase (the erase of a small image) is not missed by the lines and the JSON objects; the live
// bar is still redrawn at most every 100 ms.
constexpr std::chrono::milliseconds kPeriod(25);
constexpr int kBarEvery = 4;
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

bool ProgressReporter::SecondsTimerRunning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timerRunning_;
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
    next += kPeriod;
    wake_.wait_until(lock, next, [this] { return stopping_; });
    if (stopping_) break;
    const auto now = std::chrono::steady_clock::now();
    if (now - next > kPeriod) next = now;  // fell behind (suspended): do not catch up in a burst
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
  switch (style_) {
    case ReportStyle::Json:
      if (!reportedOnce_ || !now.SameProgress(last_)) console_.Out(StatusEvent(now));
      break;
    case ReportStyle::Lines:
      // Compared with the idle start, so that the first line is the first phase.
      if (now.phase != last_.phase || now.progress / 10 != last_.progress / 10) {
        console_.Err(StatusLine(now));
      }
      break;
    case ReportStyle::LiveBar:
      ++samplesSinceBar_;
      if (promptOpen_ || samplesSinceBar_ < kBarEvery) return;  // keep last_ as drawn
      if (!reportedOnce_ || !now.SameProgress(last_) || now.elapsed != last_.elapsed) {
        console_.Live(LiveBar(now, columns_));
        samplesSinceBar_ = 0;
      }
      break;
  }
  reportedOnce_ = true;
  last_ = now;
}

}  // namespace norvane::cli
