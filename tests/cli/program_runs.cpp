/*
 * Launches the simulator and the command line from paths fixed by macros at build time; the
 * simulator is handed back as a running child that the caller owns, while the command line is run
 * under a time limit and only its result comes back.
 */
#include "tests/cli/program_runs.h"

#include <gtest/gtest.h>

namespace norvane::testing {

std::unique_ptr<ChildProcess> StartPlcsim(const std::string& link,
                                          const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{NORVANE_PLCSIM_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back("--link");
  argv.push_back(link);
  auto plc = std::make_unique<ChildProcess>(argv);
  // Its first line, the pseudo-terminal's name, comes once the link to it is in place.
  if (!plc->Started() || !plc->WaitForOut("\n", std::chrono::seconds(10))) {
    // ADD_FAILURE records the failure without leaving the function, so the caller still gets a
    // non-null child and has to check the link itself before using it.
    const ProcessResult said = plc->Finish(std::chrono::seconds(1));
    ADD_FAILURE() << "the simulated PLC did not serve " << link << ": " << said.err;
  }
  return plc;
}

ProcessResult RunCli(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                     const std::string& input) {
  std::vector<std::string> argv{NORVANE_CLI_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv, limit, input);
}

}  // namespace norvane::testing
