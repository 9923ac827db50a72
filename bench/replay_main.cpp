// How long a replayed trace takes: the full update of this build's model (BT600 by default,
// its embedded image) recorded once with --trace against the simulated PLC unpaced, then the
// command line run R times against that simulated PLC and R times against norvane-plcsim
// --replay of the trace at --time-scale 0, interleaved. Both sides hold the host's own waits
// (the wake-up, the re-plug, the last read); the replay's goal is the simulated PLC's time.
// Its verdict (bench/goal_verdict.h): the replay's median within 5 % of the simulated PLC's.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_options.h"
#include "bench/child_process.h"
#include "bench/goal_verdict.h"
#include "bench/sample_stats.h"

namespace norvane::bench {
namespace {

struct Options {
  std::string cli;
  std::string sim;
  int rounds = 3;
  std::string keep;  // --keep-trace: where the recorded trace stays
};

void AddOptions(BenchOptions& options, Options& o) {
  options.Option("--rounds", o.rounds,
                 "the simulated PLC and the replay, R times each, interleaved (default 3)", 1, 20,
                 "R");
  options.Option("--keep-trace", o.keep, "keep the recorded trace in FILE", "FILE");
  options.ProgramPaths(o.cli, &o.sim);
}

struct Run {
  ChildUsage cli;
  ChildUsage plc;  // the simulated PLC or the replay
  bool ok() const {
    return cli.exitStatus == 0 && !cli.timedOut && plc.exitStatus == 0 && !plc.timedOut;
  }
};

// One update of the command line against `plcArgs` (the simulated PLC or the replay).
Run Update(const Options& o, std::vector<std::string> plcArgs,
           const std::vector<std::string>& cliExtra) {
  Run r;
  plcArgs.insert(plcArgs.begin(), o.sim);
  Child plc(plcArgs);
  const std::string port = SimulatorPort(plc);
  if (port.empty()) {
    r.plc = plc.Wait(5);
    return r;
  }
  std::vector<std::string> cliArgs{o.cli, "--port", port, "--yes"};
  cliArgs.insert(cliArgs.end(), cliExtra.begin(), cliExtra.end());
  r.cli = RunChild(cliArgs, 300);
  // The simulated PLC exits after one update (--once), the replay at the end of its trace.
  r.plc = plc.Wait(30);
  return r;
}

void Print(const char* what, const Run& r) {
  std::printf("  %-18s wall %7.3f s   its CPU %7.1f ms   peak RSS %6ld KiB   %s\n", what,
              r.cli.wallSeconds, r.plc.cpuSeconds() * 1e3, r.plc.peakRssKiB,
              r.ok() ? "ok" : "FAILED");
}

int Main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  Options o;
  BenchOptions options("norvane-bench-replay",
                       "How long a full update replayed from its trace takes: the simulated PLC "
                       "unpaced against\nnorvane-plcsim --replay of the trace recorded from it, "
                       "at --time-scale 0.");
  AddOptions(options, o);
  if (const int status = options.Parse(argc, argv); status >= 0) return status;
  const std::string dir = "/tmp/norvane-bench-replay-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string trace = o.keep.empty() ? dir + "/trace.txt" : o.keep;
  const Run recorded = Update(o, {"--quiet", "--once"}, {"--trace", trace});
  std::error_code ec;
  const auto size = std::filesystem::file_size(trace, ec);
  std::printf("recorded: a full update of this build's model with --trace, %ju bytes of trace\n",
              static_cast<std::uintmax_t>(ec ? 0 : size));
  Print("recording", recorded);
  if (!recorded.ok()) {
    std::printf("%s\n%s\n", recorded.cli.output.c_str(), recorded.plc.output.c_str());
    std::filesystem::remove_all(dir);
    return kRunBroke;
  }
  std::vector<double> simulated, replayed;
  Verdict verdict;
  for (int round = 1; round <= o.rounds; ++round) {
    std::printf("round %d\n", round);
    const Run sim = Update(o, {"--quiet", "--once"}, {});
    Print("simulated PLC", sim);
    const Run replay = Update(o, {"--quiet", "--replay", trace, "--time-scale", "0"}, {});
    Print("replay", replay);
    if (!replay.ok()) std::printf("%s\n", replay.plc.output.c_str());
    verdict.Check("round " + std::to_string(round) +
                      ": both updates succeeded and the host "
                      "followed the trace",
                  sim.ok() && replay.ok());
    simulated.push_back(sim.cli.wallSeconds);
    replayed.push_back(replay.cli.wallSeconds);
  }
  std::filesystem::remove_all(dir);
  const double s = Median(simulated), r = Median(replayed);
  std::printf("median update: simulated PLC unpaced %.3f s, replay of its trace %.3f s "
              "(%+.1f %%)\n",
              s, r, (r / s - 1) * 100);
  verdict.Goal("the replay / the simulated PLC unpaced <= 1.05", r <= s * 1.05);
  return verdict.Finish();
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) { return norvane::bench::Main(argc, argv); }
