#include "bench/bench_options.h"

#include <cstdio>

#include "bench/goal_verdict.h"

// The build names the programs of its tree; empty: none was named, --cli and --sim must be.
#ifndef NORVANE_BENCH_CLI
#define NORVANE_BENCH_CLI ""
#endif
#ifndef NORVANE_BENCH_PLCSIM
#define NORVANE_BENCH_PLCSIM ""
#endif

namespace norvane::bench {

int ParseOptions(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kGoalsMet;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s: %s\nRun %s --help for its options.\n", app.get_name().c_str(),
                 e.what(), app.get_name().c_str());
    return kUsageError;
  }
  return -1;
}

void AddProgramOptions(CLI::App& app, std::string& cli, std::string* sim) {
  cli = NORVANE_BENCH_CLI;
  CLI::Option* cliOption =
      app.add_option("--cli", cli, "the norvane-fwupdate-cli to run (default: this build's)")
          ->type_name("PATH");
  if (cli.empty()) cliOption->required();
  if (sim == nullptr) return;
  *sim = NORVANE_BENCH_PLCSIM;
  CLI::Option* simOption =
      app.add_option("--sim", *sim, "the norvane-plcsim to run (default: this build's)")
          ->type_name("PATH");
  if (sim->empty()) simOption->required();
}

}  // namespace norvane::bench
