#include "cli/status_text.h"

#include <algorithm>

#include "frontend/status_fields.h"

namespace norvane::cli {

namespace {

std::int32_t Percent(std::int32_t progress) { return std::clamp(progress, 0, 100); }

std::string Figures(const StatusSample& s) {
  return std::to_string(Percent(s.progress)) + " %  elapsed " + std::to_string(s.elapsed) +
         " s  retries " + std::to_string(s.errCounter) + " / " + std::to_string(s.totalErrCounter);
}

// The samples from `last` to `now` within one phase, or into a new one (from before its 0 %):
// one for each `percent` step passed on the way, then `now`; none when no step was reached.
void AppendSteps(const StatusSample& last, const StatusSample& now, std::int32_t percent,
                 std::vector<StatusSample>& lines) {
  const auto step = [percent](std::int32_t progress) { return Percent(progress) / percent; };
  const std::int32_t from = now.phase == last.phase ? step(last.progress) : -1;
  const std::int32_t to = step(now.progress);
  if (to == from) return;
  for (std::int32_t s = from + 1; s < to; ++s) {
    StatusSample passed = now;
    passed.progress = s * percent;
    lines.push_back(passed);
  }
  lines.push_back(now);
}

// The transfer starts only after a completed erase: an erase short enough to fall between two
// looks is still shown, as it went, up to its 100 %.
std::vector<StatusSample> Steps(const StatusSample& last, const StatusSample& now,
                                std::int32_t percent) {
  std::vector<StatusSample> lines;
  if (now.phase == kProgramming && last.phase != kProgramming) {
    StatusSample erased = now;
    erased.phase = kErasing;
    erased.progress = 100;
    AppendSteps(last, erased, percent, lines);
    AppendSteps(erased, now, percent, lines);
  } else {
    AppendSteps(last, now, percent, lines);
  }
  return lines;
}

}  // namespace

StatusSample SampleStatus(const SharedState& state) {
  return {Get(state.flashStatus),     Get(state.progress),    Get(state.errCounter),
          Get(state.totalErrCounter), Get(state.elapsedTime), state.lastCheck.load()};
}

std::string_view PhaseName(std::int32_t phase) {
  const char* word = panel::PhaseWord(phase);
  return word != nullptr ? word : panel::PhaseWord(kIdle);
}

std::string StatusLine(const StatusSample& s) {
  return std::string(PhaseName(s.phase)) + "  " + Figures(s);
}

std::vector<StatusSample> StepLines(const StatusSample& last, const StatusSample& now) {
  return Steps(last, now, 10);
}

std::vector<StatusSample> PercentSteps(const StatusSample& last, const StatusSample& now) {
  return Steps(last, now, 1);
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
