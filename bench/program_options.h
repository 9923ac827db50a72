// The options of the benchmarks that run the command line against simulated PLCs: --cli PATH
// and --sim PATH name the two programs (by default those of this build tree).
#pragma once

#include <string>

// The build names the two programs of its tree; empty: none was named, --cli and --sim must be.
#ifndef NORVANE_BENCH_CLI
#define NORVANE_BENCH_CLI ""
#endif
#ifndef NORVANE_BENCH_PLCSIM
#define NORVANE_BENCH_PLCSIM ""
#endif

namespace norvane::bench {

inline constexpr char kBuildCli[] = NORVANE_BENCH_CLI;
inline constexpr char kBuildPlcsim[] = NORVANE_BENCH_PLCSIM;

// When argv[i] is --cli or --sim with a value after it: stores the value, steps `i` onto it and
// returns true; otherwise changes nothing and returns false.
inline bool ProgramPathOption(int argc, char** argv, int& i, std::string& cli,
                              std::string& sim) {
  if (i + 1 >= argc) return false;
  const std::string arg = argv[i];
  if (arg == "--cli") {
    cli = argv[++i];
  } else if (arg == "--sim") {
    sim = argv[++i];
  } else {
    return false;
  }
  return true;
}

}  // namespace norvane::bench
