// How long a replayed trace takes: the full update of this build's model (BT600 by default,
// its embedded image) recorded once with --trace against the simulated PLC unpaced, then the
// command line run R times against that simulated PLC and R times against norvane-plcsim
// --replay of the trace at --time-scale 0, interleaved. Both sides hold the host's own waits
// (the wake-up, the re-plug, the last read); the replay's goal is the simulated PLC's time.
// Exit status 0 when the replay's median is within 5 % of the simulated PLC's.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/child_process.h"
#include "bench/program_options.h"
#include "bench/sample_stats.h"

namespace norvane::bench {
namespace {

struct Options {
  std::string cli = kBuildCli;
  std::string sim = kBuildPlcsim;
  int rounds = 3;
  std::string keep;  // --keep-trace: where the recorded trace stays
};

void Usage() {
  std::puts(
      "usage: norvane-bench-replay [--rounds R] [--keep-trace FILE] [--cli PATH] [--sim PATH]\n"
      "  --rounds R         the simulated PLC and the replay, R times each (default 3)\n"
      "  --keep-trace FILE  keep the recorded trace in FILE");
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--rounds" && hasValue) {
      o.rounds = std::atoi(argv[++i]);
      if (o.rounds < 1 || o.rounds > 20) return false;
    } else if (arg == "--keep-trace" && hasValue) {
      o.keep = argv[++i];
    } else if (!ProgramPathOption(argc, argv, i, o.cli, o.sim)) {
      return false;
    }
  }
  return true;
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
  Options o;
  if (!Parse(argc, argv, o) || o.cli.empty() || o.sim.empty()) {
    Usage();
    return 2;
  }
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
    return 1;
  }
  std::vector<double> simulated, replayed;
  bool allOk = true;
  for (int round = 1; round <= o.rounds; ++round) {
    std::printf("round %d\n", round);
    const Run sim = Update(o, {"--quiet", "--once"}, {});
    Print("simulated PLC", sim);
    const Run replay = Update(o, {"--quiet", "--replay", trace, "--time-scale", "0"}, {});
    Print("replay", replay);
    if (!replay.ok()) std::printf("%s\n", replay.plc.output.c_str());
    allOk = allOk && sim.ok() && replay.ok();
    simulated.push_back(sim.cli.wallSeconds);
    replayed.push_back(replay.cli.wallSeconds);
  }
  std::filesystem::remove_all(dir);
  const double s = Median(simulated), r = Median(replayed);
  const bool met = allOk && r <= s * 1.05;
  std::printf("median update: simulated PLC unpaced %.3f s, replay of its trace %.3f s "
              "(%+.1f %%)\n",
              s, r, (r / s - 1) * 100);
  std::printf("goal (the replay within 5 %% of the simulated PLC, every run ok): %s\n",
              met ? "met" : "NOT met");
  return met ? 0 : 1;
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) { return norvane::bench::Main(argc, argv); }
