// How soon a stop takes effect: the time from a SIGINT to the command line's final line
// ("Update INTERRUPTED ...") and to its exit, with the signal sent while the program waits in
// each kind of wait of an update against the simulated PLC: the handshake's read of a PLC that
// answers nothing, the read of an ERASE step and of a block whose reply the PLC lost, the
// late-reply read that follows each (7 s long), the last check (the quiet line after the last
// ACK) and the whole-second wait after a power-cycle prompt. Exit status 0 when every phase of
// every round met the goal (the final line within 0.5 s of the signal) and said what the stop
// left; 1 otherwise.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_options.h"
#include "bench/child_process.h"
#include "bench/goal_verdict.h"
#include "bench/sample_stats.h"

namespace norvane::bench {
namespace {

constexpr double kGoalSeconds = 0.5;

struct Options {
  std::string cli;
  std::string sim;
  int rounds = 3;
};

// One wait of an update, and how the bench knows the program is in it: a line of the program's
// output, then `into` seconds more.
struct Phase {
  const char* name;
  std::string model;
  std::vector<std::string> plc;  // the simulated PLC's options besides the model and the image
  const char* after;             // the line of the program's output the wait follows
  double into;
  const char* finalLine;  // how the final line begins
};

struct Round {
  bool ok = false;
  bool measured = false;  // the signal was sent and the times are known
  double toFinalLine = 0;
  double toExit = 0;
  std::string problem;
};

Round RunPhase(const Options& o, const Phase& p, const std::string& image, int imageLength) {
  Round r;
  std::vector<std::string> simArgs{o.sim,     "--model",        p.model,
                                   "--quiet", "--image-length", std::to_string(imageLength)};
  simArgs.insert(simArgs.end(), p.plc.begin(), p.plc.end());
  Child sim(simArgs);
  const std::string port = SimulatorPort(sim);
  if (port.empty()) {
    r.problem = "the simulated PLC did not report its pseudo-terminal";
    return r;
  }
  Child cli({o.cli, "--model", p.model, "--port", port, "--image", image, "--yes"});
  if (!cli.started()) {
    r.problem = "the command line did not start";
    return r;
  }
  if (cli.WaitForLine(p.after, 60).empty()) {
    r.problem = std::string("no line with \"") + p.after + "\" came";
    return r;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(p.into));
  const double signalled = Now();
  ::kill(cli.pid(), SIGINT);
  const std::string line = cli.WaitForLine("INTERRUPTED", 20);
  const double lineAt = Now();
  const ChildUsage usage = cli.Wait(20);
  r.toFinalLine = lineAt - signalled;
  r.toExit = Now() - signalled;
  r.measured = !line.empty();
  if (line.find(p.finalLine) == std::string::npos) {
    r.problem = "the final line was \"" + line + "\"";
    return r;
  }
  if (usage.exitStatus != 128 + SIGINT || usage.timedOut) {
    r.problem = "exit status " + std::to_string(usage.exitStatus);
    return r;
  }
  r.ok = true;
  return r;
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  using namespace norvane::bench;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // A shell without job control starts a background command with SIGINT ignored, and the
  // command line, which leaves alone a signal it was started to ignore, would inherit that.
  std::signal(SIGINT, SIG_DFL);
  Options o;
  BenchOptions options("norvane-bench-stop",
                       "How soon a stop takes effect: a SIGINT in each wait of an update, to the "
                       "final line.");
  options.Option("--rounds", o.rounds, "each phase R times (default 3)", 1, 50, "R");
  options.ProgramPaths(o.cli, &o.sim);
  if (const int status = options.Parse(argc, argv); status >= 0) return status;
  char dir[] = "/tmp/norvane-bench-stop-XXXXXX";
  if (mkdtemp(dir) == nullptr) return kRunBroke;
  constexpr int kLength = 4096;  // a TN5: 3 ERASE steps, 32 blocks
  const std::string image = std::string(dir) + "/image.bin";
  {
    std::ofstream f(image, std::ios::binary);
    for (int i = 0; i < kLength; ++i) f.put(static_cast<char>((i * 7 + i / 256) & 0xFF));
    if (!f) return kRunBroke;
  }
  const char* kProgramming = "Update INTERRUPTED by SIGINT while Programming";
  const char* kErasing = "Update INTERRUPTED by SIGINT while Erasing";
  const char* kBefore = "Update INTERRUPTED by SIGINT before the firmware was written";
  const std::vector<Phase> phases = {
      {"handshake read (no answer)", "TN5", {"--silent"}, "Updating", 1.0, kBefore},
      {"ERASE step read",
       "TN5",
       {"--mode", "loader", "--fault", "loader-erase:drop@2"},
       "Erasing",
       1.0,
       kErasing},
      {"ERASE step late-reply read",
       "TN5",
       {"--mode", "loader", "--fault", "loader-erase:drop@2"},
       "Erasing",
       4.5,
       kErasing},
      {"block read",
       "TN5",
       {"--mode", "loader", "--fault", "block:drop@20"},
       "Programming  40 %",
       1.0,
       kProgramming},
      {"block late-reply read",
       "TN5",
       {"--mode", "loader", "--fault", "block:drop@20"},
       "Programming  40 %",
       4.5,
       kProgramming},
      {"last check (quiet line)",
       "TN5",
       {"--mode", "loader"},
       "Programming  100 %",
       0.5,
       "Update INTERRUPTED by SIGINT during the last check"},
      {"wait after the power-cycle prompt", "MR5-R-V2", {}, "POWER OFF=>ON", 0.5, kBefore},
  };
  std::printf("Signal to final line: SIGINT to norvane-fwupdate-cli in each wait of an update "
              "against the simulated PLC (unpaced), %d round(s) each; goal: the final line "
              "within %.1f s\n\n",
              o.rounds, kGoalSeconds);
  std::printf("  %-36s %28s %28s\n", "phase", "to the final line (s)", "to the exit (s)");
  std::printf("  %-36s %9s %9s %9s %9s %9s %9s\n", "", "min", "median", "max", "min", "median",
              "max");
  Verdict verdict;
  bool inTime = true;
  double worst = 0;
  for (const Phase& p : phases) {
    std::vector<double> toLine, toExit;
    for (int round = 0; round < o.rounds; ++round) {
      const Round r = RunPhase(o, p, image, kLength);
      if (!r.ok) {
        std::printf("  %-36s round %d FAILED: %s", p.name, round + 1, r.problem.c_str());
        if (r.measured) {
          std::printf(" (final line %.3f s, exit %.3f s after the signal)", r.toFinalLine,
                      r.toExit);
        }
        std::printf("\n");
        verdict.Check(std::string(p.name) + ", round " + std::to_string(round + 1) +
                          ": the stop ended the update with its line and status",
                      false);
        continue;
      }
      toLine.push_back(r.toFinalLine);
      toExit.push_back(r.toExit);
    }
    if (toLine.empty()) continue;
    const double maxLine = *std::max_element(toLine.begin(), toLine.end());
    worst = std::max(worst, maxLine);
    if (maxLine >= kGoalSeconds) inTime = false;
    std::printf("  %-36s %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f%s\n", p.name, Minimum(toLine),
                Median(toLine), maxLine, Minimum(toExit), Median(toExit),
                *std::max_element(toExit.begin(), toExit.end()),
                maxLine >= kGoalSeconds ? "   over the goal" : "");
  }
  std::printf("\nLongest signal to final line: %.3f s (goal < %.1f s)\n", worst, kGoalSeconds);
  verdict.Goal("every round's final line within 0.5 s of the signal", inTime);
  std::remove(image.c_str());
  rmdir(dir);
  return verdict.Finish();
}
