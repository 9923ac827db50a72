// How long the read-only look of norvane-fwupdate-cli --identify takes per PLC: one simulated PLC
// alone and N at once (--port given N times), each a process of its own on its own
// pseudo-terminal that paces its line at the real rate (9600 baud 7E1 in application mode).
// Per model the checks differ: TN5 reads only the ID, MR5-KW5-V4 two registers, BT600 the loader
// version. Every simulated PLC must report afterwards that nothing asked it to enter its loader,
// erase or write; a round in which any did not counts as failed.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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
  std::vector<std::string> models{"TN5", "MR5-KW5-V4", "BT600"};
  int count = 8;
  int rounds = 3;
};

void AddOptions(BenchOptions& options, Options& o) {
  options.List("--models", o.models,
               "the models looked at, each alone and N at once (default TN5,MR5-KW5-V4,BT600)");
  options.Option("--plcs", o.count, "the number of PLCs looked at in one run (default 8)", 1, 64);
  options.Option("--rounds", o.rounds, "alone and N at once, R times each, interleaved (default 3)",
                 1, 20, "R");
  options.ProgramPaths(o.cli, &o.sim);
}

struct LookResult {
  ChildUsage cli;
  int untouched = 0;  // simulated PLCs that said nothing asked them to erase or write
  int plcs = 0;
  bool ok() const { return cli.exitStatus == 0 && !cli.timedOut && untouched == plcs; }
};

// Starts `count` paced simulated PLCs of `model`, looks at them in one run of the command line
// and asks each, as it is stopped, whether anything touched it.
LookResult Look(const Options& o, const std::string& model, const std::string& image, int count) {
  LookResult r;
  r.plcs = count;
  std::vector<std::unique_ptr<Child>> sims;
  std::vector<std::string> cliArgs{o.cli, "--identify", "--model", model, "--image", image};
  for (int i = 0; i < count; ++i) {
    sims.push_back(std::make_unique<Child>(std::vector<std::string>{o.sim, "--model", model,
                                                                    "--pace", "--quiet"}));
    const std::string slave = SimulatorPort(*sims.back());
    if (slave.empty()) {
      std::printf("  simulated PLC %d did not report its pseudo-terminal\n", i + 1);
      return r;
    }
    cliArgs.insert(cliArgs.end(), {"--port", slave});
  }
  r.cli = RunChild(cliArgs, 120);
  for (auto& sim : sims) {
    if (StopSimulator(*sim).untouched) ++r.untouched;
  }
  return r;
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  using namespace norvane::bench;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  Options o;
  BenchOptions options("norvane-bench-identify",
                       "How long --identify takes per PLC: paced simulated PLCs, one alone and N "
                       "at once; each\nmust say afterwards that nothing asked it to enter its "
                       "loader, erase or write.");
  AddOptions(options, o);
  if (const int status = options.Parse(argc, argv); status >= 0) return status;
  // An image that every model takes, so that each look can end with "may take the image".
  std::vector<std::uint8_t> bytes(8192);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i & 0xFF);
  const ScratchImage imageFile(bytes);
  if (imageFile.path().empty()) return kRunBroke;
  const std::string& image = imageFile.path();
  std::printf("--identify per PLC: paced simulated PLCs, 1 alone and %d at once, %d round(s)\n",
              o.count, o.rounds);
  Verdict verdict;
  for (const std::string& model : o.models) {
    std::vector<double> alone, together;
    for (int round = 0; round < o.rounds; ++round) {
      const LookResult one = Look(o, model, image, 1);
      const LookResult many = Look(o, model, image, o.count);
      for (const LookResult* r : {&one, &many}) {
        if (!r->ok()) {
          std::printf("  %s, %d PLC(s): FAILED (exit %d, %d of %d untouched)\n%s\n", model.c_str(),
                      r->plcs, r->cli.exitStatus, r->untouched, r->plcs, r->cli.output.c_str());
          verdict.Check(model + ": every look succeeded and left every PLC untouched", false);
        }
      }
      if (!one.ok() || !many.ok()) continue;
      alone.push_back(one.cli.wallSeconds);
      together.push_back(many.cli.wallSeconds);
      std::printf("  %-11s round %d: 1 PLC %.3f s (CPU %.1f ms); %d PLCs %.3f s (CPU %.1f ms)\n",
                  model.c_str(), round + 1, one.cli.wallSeconds, one.cli.cpuSeconds() * 1e3,
                  o.count, many.cli.wallSeconds, many.cli.cpuSeconds() * 1e3);
    }
    if (!alone.empty()) {
      std::printf("%-11s median: 1 PLC %.3f s, %d PLCs at once %.3f s\n", model.c_str(),
                  Median(alone), o.count, Median(together));
      // N looks in one run cost what one does: each PLC has its own thread and link.
      verdict.Goal(model + ": " + std::to_string(o.count) + " at once / 1 alone <= 1.03",
                   Median(together) / Median(alone) <= 1.03);
    }
  }
  return verdict.Finish();
}
