// What updating several PLCs in one run of the command line costs against updating one:
//
//   alone     norvane-fwupdate-cli updates one simulated TN5 that paces its line at the real
//             rates (115200 baud during the transfer);
//   parallel  the same program updates N such PLCs at once (--port given N times), each
//             simulated PLC a process of its own on its own pseudo-terminal.
//
// Both are measured in the same run, one after the other, round after round, because the machine
// is shared. The figures: the parallel run's wall time over the lone run's (goal <= 1.03), and
// the command line's CPU time per PLC in the parallel run against the lone run's CPU time (goal:
// no more). Every simulated PLC compares the image byte for byte and exits 0 only when it is
// intact; a round in which any did not counts as failed.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_image.h"
#include "bench/bench_options.h"
#include "bench/child_process.h"
#include "bench/goal_verdict.h"
#include "bench/sample_stats.h"
#include "bench/scratch_image.h"

namespace norvane::bench {
namespace {

struct Options {
  std::string cli;
  std::string sim;
  std::vector<int> counts{8, 32};
  double seconds = 8;  // transfer time of one update on the wire
  int rounds = 1;
};

void AddOptions(BenchOptions& options, Options& o) {
  options.List("--plcs", o.counts,
               "the numbers of PLCs updated at once, each set against one alone (default 8,32)", 2,
               64);
  options.Option("--seconds", o.seconds,
                 "an image whose transfer takes S seconds on the wire (default 8); the TN5's\n"
                 "largest image takes 44.5 s (--seconds 45 or more: the figures in\n"
                 "docs/performance.md)",
                 1.0, 600.0);
  options.Option("--rounds", o.rounds, "alone and parallel, R times each, interleaved (default 1)",
                 1, 20, "R");
  options.ProgramPaths(o.cli, &o.sim);
}

struct RunResult {
  ChildUsage cli;
  int intact = 0;  // simulated PLCs that received the image byte for byte
  int plcs = 0;
  bool ok() const { return cli.exitStatus == 0 && !cli.timedOut && intact == plcs; }
};

// Starts `count` paced simulated TN5s, updates them in one run of the command line and waits
// for each to confirm the image.
RunResult Run(const Options& o, const std::string& image, int count, double limit) {
  RunResult r;
  r.plcs = count;
  std::vector<std::unique_ptr<Child>> sims;
  std::vector<std::string> cliArgs{o.cli, "--model", "TN5", "--yes", "--image", image};
  for (int i = 0; i < count; ++i) {
    // Each stays on its line after its update, as a PLC does: the run's wall time is what the
    // technician waits for, the quiet line after the last ACK included.
    sims.push_back(std::make_unique<Child>(std::vector<std::string>{
        o.sim, "--model", "TN5", "--pace", "--quiet", "--expect-image", image}));
    const std::string slave = SimulatorPort(*sims.back());
    if (slave.empty()) {
      std::printf("  simulated PLC %d did not report its pseudo-terminal\n", i + 1);
      return r;
    }
    cliArgs.insert(cliArgs.end(), {"--port", slave});
  }
  r.cli = RunChild(cliArgs, limit);
  for (auto& sim : sims) {
    if (StopSimulator(*sim).intact) ++r.intact;
  }
  return r;
}

void Print(const char* what, const RunResult& r) {
  std::printf("  %-14s wall %8.3f s   CPU %8.2f ms (%.2f ms per PLC)   peak RSS %6ld KiB   "
              "wake-ups %6ld   exit %d   intact %d/%d%s\n",
              what, r.cli.wallSeconds, r.cli.cpuSeconds() * 1e3, r.cli.cpuSeconds() * 1e3 / r.plcs,
              r.cli.peakRssKiB, r.cli.wakeUps, r.cli.exitStatus, r.intact, r.plcs,
              r.cli.timedOut ? " (KILLED)" : "");
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  using namespace norvane::bench;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  Options o;
  BenchOptions options("norvane-bench-parallel-run",
                       "Several PLCs in one run of the command line against one alone: wall time "
                       "and CPU per\nPLC, measured in the same run, round after round.");
  AddOptions(options, o);
  if (const int status = options.Parse(argc, argv); status >= 0) return status;
  // TN5: 128-byte blocks in 133-byte frames, 10 bits a byte at 115200 baud.
  // The TN5 takes at most 0x78800 bytes (3,856 blocks, 44.5 s on the wire): a longer transfer
  // is cut to that.
  constexpr std::size_t kTn5MaxBlocks = 0x78800 / 128;
  const std::size_t blocks = std::min(static_cast<std::size_t>(o.seconds * 115200 / 10 / 133),
                                      kTn5MaxBlocks);
  const std::size_t length = blocks * 128;
  const BenchImage bytes(length);
  const ScratchImage imageFile(bytes.bytes());
  if (imageFile.path().empty()) return kRunBroke;
  const std::string& image = imageFile.path();
  const double wire = static_cast<double>(blocks * 133) * 10 / 115200;
  std::printf("Several PLCs in one run: TN5, %zu-byte image (%zu blocks, %.1f s on the wire), "
              "%d round(s)\n",
              length, blocks, wire, o.rounds);
  const double limit = wire * 3 + 120;

  Verdict verdict;
  for (const int count : o.counts) {
    std::printf("\n%d PLCs at once against one alone\n", count);
    std::vector<double> wallRatios, cpuRatios;
    for (int round = 0; round < o.rounds; ++round) {
      const RunResult alone = Run(o, image, 1, limit);
      const RunResult together = Run(o, image, count, limit);
      Print("alone", alone);
      Print("parallel", together);
      if (!alone.ok() || !together.ok()) {
        for (const RunResult* r : {&alone, &together}) {
          if (!r->ok()) std::printf("  its output:\n%s\n", r->cli.output.c_str());
        }
        verdict.Check(std::to_string(count) + " PLCs, round " + std::to_string(round + 1) +
                          ": every update succeeded and every image arrived intact",
                      false);
        continue;
      }
      wallRatios.push_back(together.cli.wallSeconds / alone.cli.wallSeconds);
      cpuRatios.push_back(together.cli.cpuSeconds() / count / alone.cli.cpuSeconds());
      std::printf("  round %d: wall parallel / alone %.4f; CPU per PLC / alone %.3f\n", round + 1,
                  wallRatios.back(), cpuRatios.back());
    }
    if (!wallRatios.empty()) {
      std::printf("  %d PLCs: wall parallel / alone, median %.4f (goal <= 1.03); CPU per PLC / "
                  "alone, median %.3f (goal <= 1)\n",
                  count, Median(wallRatios), Median(cpuRatios));
      verdict.Goal(std::to_string(count) + " PLCs: wall parallel / alone <= 1.03",
                   Median(wallRatios) <= 1.03);
      verdict.Goal(std::to_string(count) + " PLCs: CPU per PLC / alone <= 1",
                   Median(cpuRatios) <= 1);
    }
  }
  return verdict.Finish();
}
