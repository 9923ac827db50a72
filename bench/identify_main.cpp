// How long the read-only look of norvane-fwupdate-cli --identify takes per PLC: one simulated PLC
// alone and N at once (--port given N times), each a process of its own on its own
// pseudo-terminal that paces its line at the real rate (9600 baud 7E1 in application mode).
// Per model the checks differ: TN5 reads only the ID, MR5-KW5-V4 two registers, BT600 the loader
// version. Every simulated PLC must report afterwards that nothing asked it to enter its loader,
// erase or write; a round in which any did not counts as failed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "bench/child_process.h"
#include "bench/program_options.h"
#include "bench/sample_stats.h"

namespace norvane::bench {
namespace {

struct Options {
  std::string cli = kBuildCli;
  std::string sim = kBuildPlcsim;
  std::vector<std::string> models{"TN5", "MR5-KW5-V4", "BT600"};
  int count = 8;
  int rounds = 3;
};

void Usage() {
  std::puts(
      "usage: norvane-bench-identify [--models A,B,...] [--plcs N] [--rounds R]\n"
      "                              [--cli PATH] [--sim PATH]\n"
      "  --models A,B  the models looked at, each alone and N at once\n"
      "                (default TN5,MR5-KW5-V4,BT600)\n"
      "  --plcs N      the number of PLCs looked at in one run (default 8)\n"
      "  --rounds R    alone and N at once, R times each, interleaved (default 3)");
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--models" && hasValue) {
      o.models.clear();
      std::stringstream in(argv[++i]);
      for (std::string m; std::getline(in, m, ',');) o.models.push_back(m);
      if (o.models.empty()) return false;
    } else if (arg == "--plcs" && hasValue) {
      o.count = std::atoi(argv[++i]);
      if (o.count < 1 || o.count > 64) return false;
    } else if (arg == "--rounds" && hasValue) {
      o.rounds = std::atoi(argv[++i]);
      if (o.rounds < 1 || o.rounds > 20) return false;
    } else if (!ProgramPathOption(argc, argv, i, o.cli, o.sim)) {
      return false;
    }
  }
  return true;
}

struct LookResult {
  ChildUsage cli;
  int untouched = 0;  // simulated PLCs that said nothing asked them to erase or write
  int plcs = 0;
  bool ok() const { return cli.exitStatus == 0 && !cli.timedOut && untouched == plcs; }
};

// Starts `count` paced simulated PLCs of `model`, looks at them in one run of the command line
// and asks each, as it is stopped, whether anything touched it.
LookResult Look(const Options& o, const std::string& model, const std::string& image,
               int count) {
  LookResult r;
  r.plcs = count;
  std::vector<std::unique_ptr<Child>> sims;
  std::vector<std::string> cliArgs{o.cli, "--identify", "--model", model, "--image", image};
  for (int i = 0; i < count; ++i) {
    sims.push_back(std::make_unique<Child>(
        std::vector<std::string>{o.sim, "--model", model, "--pace", "--quiet"}));
    const std::string slave = SimulatorPort(*sims.back());
    if (slave.empty()) {
      std::printf("  simulated PLC %d did not report its pseudo-terminal\n", i + 1);
      return r;
    }
    cliArgs.insert(cliArgs.end(), {"--port", slave});
  }
  r.cli = RunChild(cliArgs, 120);
  for (auto& sim : sims) {
    ::kill(sim->pid(), SIGTERM);
    const ChildUsage ended = sim->Wait(10);
    if (ended.output.find("untouched: no loader request") != std::string::npos) ++r.untouched;
  }
  return r;
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  using namespace norvane::bench;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  Options o;
  if (!Parse(argc, argv, o) || o.cli.empty() || o.sim.empty()) {
    Usage();
    return 2;
  }
  // An image that every model takes, so that each look can end with "may take the image".
  char dir[] = "/tmp/norvane-bench-identify-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  const std::string image = std::string(dir) + "/image.bin";
  {
    std::ofstream f(image, std::ios::binary);
    for (int i = 0; i < 8192; ++i) f.put(static_cast<char>(i & 0xFF));
    if (!f) return 1;
  }
  std::printf("--identify per PLC: paced simulated PLCs, 1 alone and %d at once, %d round(s)\n",
              o.count, o.rounds);
  bool allOk = true;
  for (const std::string& model : o.models) {
    std::vector<double> alone, together;
    for (int round = 0; round < o.rounds; ++round) {
      const LookResult one = Look(o, model, image, 1);
      const LookResult many = Look(o, model, image, o.count);
      for (const LookResult* r : {&one, &many}) {
        if (!r->ok()) {
          std::printf("  %s, %d PLC(s): FAILED (exit %d, %d of %d untouched)\n%s\n",
                      model.c_str(), r->plcs, r->cli.exitStatus, r->untouched, r->plcs,
                      r->cli.output.c_str());
          allOk = false;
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
    }
  }
  std::remove(image.c_str());
  rmdir(dir);
  return allOk ? 0 : 1;
}
