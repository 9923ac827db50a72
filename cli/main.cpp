// norvane-fwupdate-cli: one firmware update with the same worker as the desktop program.
#include <string_view>
#include <vector>

#include "cli/cli_app.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return norvane::cli::RunCli(args);
}
