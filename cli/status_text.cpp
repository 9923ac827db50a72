#include "cli/status_text.h"

#include <algorithm>

#include "frontend/status_fields.h"

namespace norvane::cli {

namespace {

std::int32_t Percent(std::int32_t progress) { return std::clamp(progress, 0, 100); }

std::string Figures(const StatusSample& s) {
  return std::to_string(Percent(s.progress)) + " %  elapsed " + std::to_string(s.elapsed) +
         " s  retries " + std::to_string(s.errCounter) + " / " +
         std::to_string(s.totalErrCounter);
}

// The 10 % step a progress value has reached: 0 to 10.
std::int32_t Step(std::int32_t progress) { return Percent(progress) / 10; }

// The lines from `last` to `now` within one phase, or into a new one (from before its 0 %).
void AppendSteps(const StatusSample& last, const StatusSample& now,
                 std::vector<StatusSample>& lines) {
  const std::int32_t from = now.phase == last.phase ? Step(last.progress) : -1;
  const std::int32_t to = Step(now.progress);
  if (to == from) return;
  for (std::int32_t step = from + 1; step < to; ++step) {
    StatusSample passed = now;
    passed.progress = step * 10;
    lines.push_back(passed);
  }
  lines.push_back(now);
}

}  // namespace

StatusSample SampleStatus(const SharedState& state) {
  return {Get(state.flashStatus), Get(state.progress), Get(state.errCounter),
          Get(state.totalErrCounter), Get(state.elapsedTime)};
}

std::string_view PhaseName(std::int32_t phase) {
  const char* word = panel::PhaseWord(phase);
  return word != nullptr ? word : panel::PhaseWord(kIdle);
}

std::string StatusLine(const StatusSample& s) {
  return std::string(PhaseName(s.phase)) + "  " + Figures(s);
}

std::vector<StatusSample> StepLines(const StatusSample& last, const StatusSample& now) {
  std::vector<StatusSample> lines;
  if (now.phase == kProgramming && last.phase != kProgramming) {
    StatusSample erased = now;
    erased.phase = kErasing;
    erased.progress = 100;
    AppendSteps(last, erased, lines);
    AppendSteps(erased, now, lines);
  } else {
    AppendSteps(last, now, lines);
  }
  return lines;
}

std::string LiveBar(const StatusSample& s, int columns) {
  std::string name(PhaseName(s.phase));
  name.resize(12, ' ');  // the longest phase name and a blank, so that the bar stays put
  const std::string figures = "  " + Figures(s);
  // One column stays free: a line that fills the terminal would wrap on some of them.
  const int room = columns - 1 - static_cast<int>(name.size() + figures.size()) - 2;
  if (room < 10) {
    return (name + figures).substr(0, static_cast<std::size_t>(std::max(columns - 1, 0)));
  }
  const int width = std::min(room, 50);
  const int filled = Percent(s.progress) * width / 100;
  return name + "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(width - filled), '.') + "]" + figures;
}

}  // namespace norvane::cli
