// The benchmarks' command lines: one parser (CLI11) for all of them, with the same --help (the
// options on stdout, exit 0), the same usage error (a sentence and a hint on stderr, exit 2) and
// the options several of them share.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace norvane::bench {

// Parses the command line with `app`. Returns -1 when the benchmark is to run; otherwise the
// status it ends with: 0 after --help, kUsageError (bench/goal_verdict.h) after a wrong option.
int ParseOptions(CLI::App& app, int argc, char** argv);

// --cli PATH (and --sim PATH when `sim` is given): the programs the benchmark runs, by default
// those of this build tree. Either must name a program once parsed.
void AddProgramOptions(CLI::App& app, std::string& cli, std::string* sim);

}  // namespace norvane::bench
