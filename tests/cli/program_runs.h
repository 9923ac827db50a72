// The two programs as the tests start them: the simulated PLC serving its link, and the command
// line.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"

namespace norvane::testing {

// Starts norvane-plcsim with `arguments` and "--link `link`", and waits (bounded) until it has
// said on stdout that it serves the link; a failed expectation, with what it said instead, when
// it did not.
std::unique_ptr<ChildProcess> StartPlcsim(const std::string& link,
                                          const std::vector<std::string>& arguments);

// Runs norvane-fwupdate-cli with `arguments` and `input` on its stdin, at most `limit`.
ProcessResult RunCli(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                     const std::string& input = "");

}  // namespace norvane::testing
