#include "bench/bench_options.h"

#include <CLI/CLI.hpp>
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

struct BenchOptions::Parser {
  CLI::App app;
  std::vector<CLI::Option*> options;

  int Add(CLI::Option* option) {
    options.push_back(option);
    return static_cast<int>(options.size()) - 1;
  }
};

BenchOptions::BenchOptions(const std::string& program, const std::string& description)
    : parser_(std::make_unique<Parser>()) {
  parser_->app.name(program);
  parser_->app.description(description);
}

BenchOptions::~BenchOptions() = default;

int BenchOptions::Flag(const std::string& name, bool& value, const std::string& help) {
  return parser_->Add(parser_->app.add_flag(name, value, help));
}

int BenchOptions::Option(const std::string& name, int& value, const std::string& help, int min,
                         int max, const std::string& valueName) {
  return parser_->Add(parser_->app.add_option(name, value, help)
                          ->type_name(valueName)
                          ->check(CLI::Range(min, max)));
}

int BenchOptions::Option(const std::string& name, std::size_t& value, const std::string& help,
                         std::size_t min, std::size_t max, const std::string& valueName) {
  return parser_->Add(parser_->app.add_option(name, value, help)
                          ->type_name(valueName)
                          ->check(CLI::Range(min, max)));
}

int BenchOptions::Option(const std::string& name, double& value, const std::string& help,
                         double min, double max, const std::string& valueName) {
  return parser_->Add(parser_->app.add_option(name, value, help)
                          ->type_name(valueName)
                          ->check(CLI::Range(min, max)));
}

int BenchOptions::Option(const std::string& name, std::string& value, const std::string& help,
                         const std::string& valueName, const std::vector<std::string>& choices) {
  CLI::Option* option = parser_->app.add_option(name, value, help)->type_name(valueName);
  if (!choices.empty()) option->check(CLI::IsMember(choices));
  return parser_->Add(option);
}

int BenchOptions::List(const std::string& name, std::vector<int>& values, const std::string& help,
                       int min, int max) {
  return parser_->Add(parser_->app.add_option(name, values, help)
                          ->type_name("N,M")
                          ->delimiter(',')
                          ->check(CLI::Range(min, max)));
}

int BenchOptions::List(const std::string& name, std::vector<std::string>& values,
                       const std::string& help) {
  return parser_->Add(
      parser_->app.add_option(name, values, help)->type_name("A,B")->delimiter(','));
}

void BenchOptions::Excludes(int first, int second) {
  parser_->options[static_cast<std::size_t>(first)]->excludes(
      parser_->options[static_cast<std::size_t>(second)]);
}

void BenchOptions::ProgramPaths(std::string& cli, std::string* sim) {
  cli = NORVANE_BENCH_CLI;
  CLI::Option* cliOption =
      parser_->app
          .add_option("--cli", cli, "the norvane-fwupdate-cli to run (default: this build's)")
          ->type_name("PATH");
  if (cli.empty()) cliOption->required();
  if (sim == nullptr) return;
  *sim = NORVANE_BENCH_PLCSIM;
  CLI::Option* simOption =
      parser_->app.add_option("--sim", *sim, "the norvane-plcsim to run (default: this build's)")
          ->type_name("PATH");
  if (sim->empty()) simOption->required();
}

int BenchOptions::Parse(int argc, char** argv) {
  CLI::App& app = parser_->app;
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

}  // namespace norvane::bench
