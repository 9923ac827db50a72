#include "cli/progress_reporter.h"

#include <algorithm>
#include <utility>

#include "cli/json_text.h"
#include "cli/plc_label.h"
#include "text/terminal_text.h"

namespace norvane::cli {

namespace {

using SteadyClock = std::chrono::steady_clock;

// While a loader erases or programs, the values change quickly and are looked at more often
// than the window repaints (every 100 ms), so that a short phase is not missed by the lines and
// the JSON objects. Before that (handshake, checks, prompts, waits) they change at most once per
// exchange, and a slower look keeps the program asleep while it waits on a silent line.
constexpr std::chrono::milliseconds kBusyPeriod(25);
constexpr std::chrono::milliseconds kIdlePeriod(400);
// The live bar, or the block of live lines, is redrawn at most this often.
constexpr std::chrono::milliseconds kBarPeriod(100);

// A labelled PLC's live line: its port in a column `labelWidth` wide, then its bar, or its final
// message once that has come. The block goes out as it is, with the program's own terminal
// controls, so the port and the message are made safe here.
std::string LiveLine(const PlcProgress& plc, std::size_t labelWidth, int columns) {
  std::string head = text::TerminalText(plc.label);
  if (head.size() < labelWidth) head.resize(labelWidth, ' ');
  head += "  ";
  std::string line;
  if (plc.final) {
    line = head + (plc.final->icon == MessageIcon::Information ? "done: " : "FAILED: ") +
           text::TerminalText(plc.final->text);
  } else {
    const int room = std::max(columns - static_cast<int>(head.size()), 20);
    line = head + LiveBar(plc.last, room);
  }
  // One column stays free: a line that fills the terminal would wrap on some of them.
  const auto width = static_cast<std::size_t>(std::max(columns - 1, 1));
  if (line.size() > width) line.resize(width);
  return line;
}

}  // namespace

ProgressReporter::ProgressReporter(Console& console, ReportStyle style, int columns, bool labelled,
                                   LiveBlockLines block, std::function<TerminalSize()> size)
    : console_(console),
      style_(style),
      columns_(columns),
      labelled_(labelled),
      block_(std::move(block)),
      size_(std::move(size)) {}

ProgressReporter::~ProgressReporter() { Stop(); }

std::vector<PlcProgress*> ProgressReporter::Add(const std::vector<NewPlc>& plcs) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = SteadyClock::now();
  std::vector<PlcProgress*> added;
  for (const NewPlc& p : plcs) {
    auto plc = std::make_unique<PlcProgress>();
    plc->label = p.label;
    plc->state = p.state;
    plc->timerRunning = true;
    plc->timerStart = now;
    added.push_back(plc.get());
    plcs_.push_back(std::move(plc));
  }
  if (!thread_.joinable() && !stopping_) thread_ = std::thread([this] { Run(); });
  return added;
}

void ProgressReporter::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  ClearLiveLocked();
}

void ProgressReporter::StopSecondsTimer(PlcProgress& plc) {
  std::lock_guard<std::mutex> lock(mutex_);
  TickLocked(plc, SteadyClock::now());  // a second that has fully passed still counts
  plc.timerRunning = false;
}

void ProgressReporter::SetPromptOpen(bool open) {
  std::lock_guard<std::mutex> lock(mutex_);
  promptOpen_ = open;
  if (open) ClearLiveLocked();
}

void ProgressReporter::Freeze(PlcProgress& plc, const OperatorMessage& final) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!plc.frozen) ReportLocked(plc);
  plc.frozen = true;
  plc.final = final;
  // A labelled PLC's line shows its final message; the bar of a run of one goes, and the
  // message follows on stdout.
  if (!labelled_) ClearLiveLocked();
}

void ProgressReporter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  auto next = SteadyClock::now();
  while (!stopping_) {
    const auto period = AnyBusyLocked() ? kBusyPeriod : kIdlePeriod;
    next += period;
    wake_.wait_until(lock, next, [this] { return stopping_; });
    if (stopping_) break;
    const auto now = SteadyClock::now();
    if (now - next > period) next = now;  // fell behind (suspended): do not catch up in a burst
    for (auto& plc : plcs_) {
      TickLocked(*plc, now);
      if (!plc->frozen) ReportLocked(*plc);
    }
    if (style_ == ReportStyle::Live && labelled_) DrawLinesLocked(now);
  }
}

bool ProgressReporter::AnyBusyLocked() const {
  return std::any_of(plcs_.begin(), plcs_.end(), [](const auto& plc) {
    return !plc->frozen && Get(plc->state->flashStatus) != kIdle;
  });
}

void ProgressReporter::TickLocked(PlcProgress& plc, SteadyClock::time_point now) {
  if (!plc.timerRunning) return;
  const auto due = std::chrono::duration_cast<std::chrono::seconds>(now - plc.timerStart).count();
  for (; plc.secondsCounted < due; ++plc.secondsCounted) {
    Set(plc.state->elapsedTime, Get(plc.state->elapsedTime) + 1);
  }
}

void ProgressReporter::ReportLocked(PlcProgress& plc) {
  const StatusSample now = SampleStatus(*plc.state);
  switch (style_) {
    case ReportStyle::Json: {
      // Every percent the progress passed, also those a fast phase passes between two looks,
      // and any other change (a counter) as it is seen.
      const std::vector<StatusSample> steps = PercentSteps(plc.last, now);
      for (const StatusSample& step : steps) {
        console_.Out(LabelledObject(plc.label, StatusEvent(step)));
      }
      if (steps.empty() && (!plc.reportedOnce || !now.SameProgress(plc.last))) {
        console_.Out(LabelledObject(plc.label, StatusEvent(now)));
      }
      break;
    }
    case ReportStyle::Lines:
      // Compared with the idle start, so that the first line is the first phase. Every 10 %
      // step gets its line, also those a fast transfer passes between two looks.
      for (const StatusSample& line : StepLines(plc.last, now)) {
        console_.Err(LabelledLine(plc.label, StatusLine(line)));
      }
      break;
    case ReportStyle::Live:
      // The lines of a labelled run are drawn together (DrawLinesLocked).
      if (!labelled_ && !DrawBarLocked(plc, now)) return;
      break;
  }
  plc.reportedOnce = true;
  plc.last = now;
}

bool ProgressReporter::DrawBarLocked(const PlcProgress& plc, const StatusSample& now) {
  const auto at = SteadyClock::now();
  if (promptOpen_ || (plc.reportedOnce && at - lastDrawAt_ < kBarPeriod)) return false;
  if (!plc.reportedOnce || !now.SameProgress(plc.last) || now.elapsed != plc.last.elapsed) {
    console_.Live(LiveBar(now, columns_));
    lastDrawAt_ = at;
  }
  return true;
}

void ProgressReporter::DrawLinesLocked(SteadyClock::time_point now) {
  if (promptOpen_ || (blockShown_ && now - lastDrawAt_ < kBarPeriod)) return;
  const TerminalSize size = size_ ? size_() : TerminalSize{columns_, 24};
  std::vector<std::string> lines;
  if (block_) {
    std::vector<const PlcProgress*> plcs;
    for (const auto& plc : plcs_) plcs.push_back(plc.get());
    lines = block_(plcs, size);
  } else {
    std::size_t labelWidth = 0;
    for (const auto& plc : plcs_) {
      labelWidth = std::max(labelWidth, text::TerminalText(plc->label).size());
    }
    for (const auto& plc : plcs_) lines.push_back(LiveLine(*plc, labelWidth, size.columns));
  }
  console_.LiveBlock(lines, size.columns);
  blockShown_ = true;
  lastDrawAt_ = now;
}

void ProgressReporter::ClearLiveLocked() {
  if (style_ != ReportStyle::Live) return;
  console_.ClearLive();
  blockShown_ = false;
}

}  // namespace norvane::cli
