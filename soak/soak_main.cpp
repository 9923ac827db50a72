// norvane-soak: many complete updates against the simulated PLC with seeded random faults, and
// the figures that show the updater never reports a success it did not earn, never runs past
// its retry budget and leaves nothing behind.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/image_resource.h"
#include "soak/live_heap.h"
#include "soak/process_usage.h"
#include "soak/pty_run.h"
#include "soak/run_plan.h"
#include "soak/soak_options.h"
#include "soak/soak_run.h"

namespace {

using namespace norvane::soak;

// Runs before "before": caches and the allocator settle. A tenth of the runs, at most 100.
int WarmUpRuns(int runs) { return std::max(1, std::min(100, runs / 10)); }

struct Tally {
  int runs = 0;
  int successes = 0;
  int falseSuccesses = 0;
  std::map<std::string, int> falseSuccessKinds;
  int erasesClosedEarly = 0;  // runs whose erase was closed early, whatever they ended with
  int overBudget = 0;
  int notOneFinalMessage = 0;
  int withViolations = 0;
  int successesWithViolations = 0;  // the PLC found fault with what the host did, yet success
  std::map<std::string, int> successViolations;   // their first violations, by kind
  std::vector<std::string> successViolationRuns;  // the first few, with their plans
  double largestBudgetShare = 0;
  std::chrono::microseconds virtualTime{0};
  // Heap an update held on to once it had returned, summed over the runs after the warm-up.
  long long heapRetained = 0;
  std::map<std::string, int> failures;
  std::map<std::string, int> faults;
  std::vector<std::string> findings;          // the first few runs worth a look, with their numbers
  std::vector<std::string> falseSuccessRuns;  // every one, with the plan that led to it
};

const char* KindName(norvane::sim::FaultKind kind) {
  using norvane::sim::FaultKind;
  switch (kind) {
    case FaultKind::Drop: return "drop";
    case FaultKind::Exception: return "exception";
    case FaultKind::WrongAck: return "wrong-ack";
    case FaultKind::LowerCaseHex: return "lower-case";
    case FaultKind::WrongLrc: return "wrong-lrc";
    case FaultKind::Short: return "short";
    case FaultKind::Garbage: return "garbage";
    case FaultKind::Stray: return "stray";
    case FaultKind::Split: return "split";
    case FaultKind::Late: return "late";
    case FaultKind::HangUp: return "hang-up";
  }
  return "?";
}

// What a run played, enough to set up the same simulated PLC by hand.
std::string DescribePlan(const RunPlan& plan) {
  std::string text = plan.model + ", " + std::to_string(plan.image.size()) + "-byte image, " +
                     (plan.startMode == norvane::sim::PlcMode::Loader ? "starting in its loader"
                                                                      : "starting in firmware");
  for (const auto& f : plan.faults) {
    text += "; " + std::string(norvane::sim::RequestName(f.request)) + ":" + KindName(f.kind);
    if (f.kind == norvane::sim::FaultKind::Stray) {
      static constexpr char kDigits[] = "0123456789abcdef";
      text += "=";
      for (std::uint8_t b : f.garbage) text += {kDigits[b >> 4], kDigits[b & 0x0F]};
      text += "/" + std::to_string(f.delay.count() / 1000) + "ms";
    } else if (f.delay.count() != 0) {
      text += "=" + std::to_string(f.delay.count() / 1000) + "ms";
    }
    text += "@" + std::to_string(f.first) + "+" + std::to_string(f.count);
  }
  for (const auto& b : plan.blockFaults) {
    text += "; block " + std::to_string(b.index) +
            (b.flashError ? " flash error" : " NAK x" + std::to_string(b.naks));
  }
  return text;
}

// A violation with its numbers as N and its quoted bytes left out, so that runs of one kind
// count together. Digits inside a word (a model name, "7E1") stay.
std::string ViolationKind(const std::string& sentence) {
  const auto alnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  std::string kind;
  bool quoted = false;
  for (std::size_t i = 0; i < sentence.size(); ++i) {
    const char c = sentence[i];
    if (c == '\'') {
      quoted = !quoted;
      if (quoted) kind += "'...'";
      continue;
    }
    if (quoted) continue;
    if (c >= '0' && c <= '9' && (i == 0 || !alnum(sentence[i - 1]))) {
      std::size_t end = i;
      while (end < sentence.size() && sentence[end] >= '0' && sentence[end] <= '9') ++end;
      if (end == sentence.size() || !alnum(sentence[end])) {
        kind += 'N';
        i = end - 1;
        continue;
      }
    }
    kind += c;
  }
  return kind;
}

void Note(Tally& t, int run, const std::string& what) {
  if (t.findings.size() < 10) t.findings.push_back("run " + std::to_string(run) + ": " + what);
}

void Count(Tally& t, int run, const RunPlan& plan, const RunResult& r) {
  ++t.runs;
  t.virtualTime += r.virtualTime;
  for (FaultType type : plan.types) ++t.faults[FaultTypeName(type)];
  if (r.success) {
    ++t.successes;
  } else {
    ++t.failures[r.message.empty() ? "(no final message)" : r.message];
  }
  if (r.falseSuccess != FalseSuccess::None) {
    ++t.falseSuccesses;
    ++t.falseSuccessKinds[FalseSuccessText(r.falseSuccess)];
    Note(t, run, plan.model + ": success, but " + FalseSuccessText(r.falseSuccess));
    t.falseSuccessRuns.push_back("run " + std::to_string(run) + ": success, but " +
                                 FalseSuccessText(r.falseSuccess) + " (" + DescribePlan(plan) +
                                 ")" + (r.violations.empty() ? "" : "; " + r.violations.front()));
  }
  if (r.eraseClosedEarly) ++t.erasesClosedEarly;
  if (r.virtualTime > r.budget) {
    ++t.overBudget;
    Note(t, run,
         plan.model + ": " + std::to_string(r.virtualTime.count() / 1000) + " ms, budget " +
             std::to_string(r.budget.count() / 1000) + " ms");
  }
  t.largestBudgetShare = std::max(
      t.largestBudgetShare, static_cast<double>(r.virtualTime.count()) /
                                static_cast<double>(std::max<long long>(r.budget.count(), 1)));
  if (r.finalMessages != 1) {
    ++t.notOneFinalMessage;
    Note(t, run, plan.model + ": " + std::to_string(r.finalMessages) + " final messages");
  }
  if (!r.violations.empty()) {
    ++t.withViolations;
    if (r.success) {
      ++t.successesWithViolations;
      ++t.successViolations[ViolationKind(r.violations.front())];
      if (t.successViolationRuns.size() < 20) {
        t.successViolationRuns.push_back("run " + std::to_string(run) + " (" + DescribePlan(plan) +
                                         "): " + r.violations.front());
      }
    }
    Note(t, run, plan.model + ": " + r.violations.front() + "; ended with \"" + r.message + "\"");
  }
}

struct Series {
  int warmUp = 0;
  Tally tally;
  ProcessUsage start, before, after;
  double wallSeconds = 0;
};

void Print(const char* title, const Series& series) {
  const Tally& t = series.tally;
  const ProcessUsage& start = series.start;
  const ProcessUsage& before = series.before;
  const ProcessUsage& after = series.after;
  std::printf("\n%s\n", title);
  std::printf("runs                           %d\n", t.runs);
  std::printf("successes                      %d\n", t.successes);
  std::printf("failures                       %d, by message:\n", t.runs - t.successes);
  std::vector<std::pair<std::string, int>> byCount(t.failures.begin(), t.failures.end());
  std::stable_sort(byCount.begin(), byCount.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [message, n] : byCount) std::printf("  %7d  %s\n", n, message.c_str());
  std::printf("false successes                %d (must be 0)\n", t.falseSuccesses);
  for (const auto& [kind, n] : t.falseSuccessKinds) std::printf("  %7d  %s\n", n, kind.c_str());
  for (const std::string& line : t.falseSuccessRuns) std::printf("  %s\n", line.c_str());
  std::printf("erases closed early            %d, counted as false successes when the run "
              "ended in success\n",
              t.erasesClosedEarly);
  std::printf("runs past their retry budget   %d (must be 0; the longest used %.1f %% of its)\n",
              t.overBudget, 100.0 * t.largestBudgetShare);
  std::printf("runs without one final message %d (must be 0)\n", t.notOneFinalMessage);
  std::printf("runs with protocol violations  %d, %d of them reported as successes\n",
              t.withViolations, t.successesWithViolations);
  for (const auto& [kind, n] : t.successViolations) std::printf("  %7d  %s\n", n, kind.c_str());
  for (const std::string& line : t.successViolationRuns) std::printf("    %s\n", line.c_str());
  std::printf("faults injected                ");
  const char* separator = "";
  for (const auto& [name, n] : t.faults) {
    std::printf("%s%d %s", separator, n, name.c_str());
    separator = ", ";
  }
  std::printf("\n");
  std::printf("open file descriptors          %zu at start, %zu after %d runs, %zu at the end\n",
              start.openDescriptors, before.openDescriptors, series.warmUp, after.openDescriptors);
  std::printf("heap in use (bytes)            %zu at start, %zu after %d runs, %zu at the end\n",
              start.heapInUse, before.heapInUse, series.warmUp, after.heapInUse);
  std::printf("heap the updates held on to     %lld bytes over the runs after the first %d\n",
              t.heapRetained, series.warmUp);
  std::printf("resident memory (KiB)          %zu at start, %zu after %d runs, %zu at the end\n",
              start.residentKiB, before.residentKiB, series.warmUp, after.residentKiB);
  std::printf("protocol time                  %.1f h of updates in %.1f s\n",
              static_cast<double>(t.virtualTime.count()) / 3.6e9, series.wallSeconds);
  for (const std::string& finding : t.findings) std::printf("  %s\n", finding.c_str());
}

// Runs `runs` updates drawn from `random`, one after the other, through `update`.
template <class Update>
Series RunSeries(const SoakOptions& o, int runs, std::mt19937_64& random,
                 std::span<const std::uint8_t> source, Update update) {
  Series series;
  const auto wallStart = std::chrono::steady_clock::now();
  series.start = series.before = MeasureProcess();
  series.warmUp = WarmUpRuns(runs);
  // What an update holds on to once it has returned: the live heap from the top of one
  // iteration to the top of the next (the plan and the result are gone by then), less what
  // this program's own tallies took.
  std::size_t top = LiveHeapBytes();
  for (int run = 1; run <= runs; ++run) {
    std::size_t tallyGrowth = 0;
    {
      const bool full = o.fullEvery > 0 && run % o.fullEvery == 0;
      const RunPlan plan =
          DrawRun(random, source, o.maxImage, full,
                  {o.lateReplies, std::chrono::milliseconds(o.lateUntilMs), o.strayBytes, o.paced});
      const RunResult result = update(plan);
      const std::size_t beforeCount = LiveHeapBytes();
      Count(series.tally, run, plan, result);
      tallyGrowth = LiveHeapBytes() - beforeCount;
    }
    const std::size_t nextTop = LiveHeapBytes();
    if (run > series.warmUp) {
      series.tally.heapRetained += static_cast<long long>(nextTop) - static_cast<long long>(top) -
                                   static_cast<long long>(tallyGrowth);
    }
    top = nextTop;
    if (run == series.warmUp) series.before = MeasureProcess();
    if (o.reportEvery > 0 && run % o.reportEvery == 0) {
      std::fprintf(stderr, "norvane-soak: %d runs, %d successes\n", run, series.tally.successes);
    }
  }
  series.after = MeasureProcess();
  series.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return series;
}

// No false success, no run past its budget or without one final message, and nothing left
// behind. The tallies of this program grow a little with each new message; the updates
// themselves must give back everything they took.
bool Clean(const Series& s) {
  const bool leaked = s.after.openDescriptors > s.before.openDescriptors ||
                      s.tally.heapRetained > 0;
  if (leaked) std::printf("descriptors or memory grew after the warm-up runs\n");
  return s.tally.falseSuccesses == 0 && s.tally.overBudget == 0 &&
         s.tally.notOneFinalMessage == 0 && !leaked;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const ParsedSoakOptions parsed = ParseSoakOptions(args);
  if (parsed.help) {
    std::fputs(SoakUsage().c_str(), stdout);
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "norvane-soak: %s\n", parsed.error.c_str());
    return 2;
  }
  const SoakOptions& o = parsed.options;
  const norvane::ImageResource embedded = norvane::FindImageResource();
  const std::span<const std::uint8_t> source(embedded.bytes, embedded.size);

  std::mt19937_64 random(o.seed);
  std::printf("norvane-soak: seed %llu, images of 4097 to %u bytes",
              static_cast<unsigned long long>(o.seed), o.maxImage);
  if (o.fullEvery > 0) std::printf(", every %dth run BT600 with 2,076,672 bytes", o.fullEvery);
  if (o.lateReplies) std::printf(", late replies too (up to %d ms)", o.lateUntilMs);
  if (o.strayBytes) std::printf(", stray bytes ahead of loader replies");
  if (o.paced) std::printf(", the PLC's line paced in process");
  std::printf("\n");
  const Series inProcess = RunSeries(o, o.runs, random, source,
                                     [](const RunPlan& plan) { return RunUpdate(plan); });
  Print("In process, virtual time:", inProcess);
  bool clean = Clean(inProcess);
  if (o.ptyRuns > 0) {
    constexpr unsigned kDivisor = 10;
    const Series overPty = RunSeries(o, o.ptyRuns, random, source, [](const RunPlan& plan) {
      return RunUpdateOverPty(plan, kDivisor);
    });
    Print("Over a real pseudo-terminal, time-outs and waits divided by 10:", overPty);
    clean = clean && Clean(overPty);
  }
  return clean ? 0 : 1;
}
