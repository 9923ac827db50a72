// The benchmarks' command lines: one parser (CLI11) for all of them, with the same --help (the
// options on stdout, exit 0), the same usage error (a sentence and a hint on stderr, exit 2) and
// the options several of them share. CLI11 is a large header: only bench_options.cpp includes
// it, so that each benchmark compiles in a fraction of the time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace norvane::bench {

class BenchOptions {
 public:
  // `program` names the benchmark in its help and its usage errors.
  BenchOptions(const std::string& program, const std::string& description);
  ~BenchOptions();
  BenchOptions(const BenchOptions&) = delete;
  BenchOptions& operator=(const BenchOptions&) = delete;

  // An option sets `value`; its default is what `value` holds. A value outside [min, max] is a
  // usage error. Each returns the option's number, for Excludes.
  int Flag(const std::string& name, bool& value, const std::string& help);
  int Option(const std::string& name, int& value, const std::string& help, int min, int max,
             const std::string& valueName = "N");
  int Option(const std::string& name, std::size_t& value, const std::string& help, std::size_t min,
             std::size_t max, const std::string& valueName = "N");
  int Option(const std::string& name, double& value, const std::string& help, double min,
             double max, const std::string& valueName = "S");
  // A text; when `choices` is not empty, the value must be one of them.
  int Option(const std::string& name, std::string& value, const std::string& help,
             const std::string& valueName, const std::vector<std::string>& choices = {});
  // A comma-separated list ("8,32"); each item within [min, max].
  int List(const std::string& name, std::vector<int>& values, const std::string& help, int min,
           int max);
  int List(const std::string& name, std::vector<std::string>& values, const std::string& help);
  // The two options may not be given together.
  void Excludes(int first, int second);

  // --cli PATH (and --sim PATH when `sim` is given): the programs the benchmark runs, by default
  // those of this build tree.
  void ProgramPaths(std::string& cli, std::string* sim);

  // Parses the command line. Returns -1 when the benchmark is to run; otherwise the status it
  // ends with: 0 after --help, kUsageError (bench/goal_verdict.h) after a wrong option.
  int Parse(int argc, char** argv);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
};

}  // namespace norvane::bench
