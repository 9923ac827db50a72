// A pseudo-terminal pair for the benchmarks: the master end stays with the benchmark (the peer
// reads and answers there), the slave end is the device a link opens by name.
#pragma once

#include <string>

namespace norvane::bench {

struct PseudoTerminal {
  int master = -1;
  std::string slavePath;  // e.g. /dev/pts/7

  PseudoTerminal();  // exits the program with a message when no pty can be made
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
};

// Opens the slave end in raw mode (no echo, no line editing, no output processing), blocking,
// one byte at least per read: the plainest way a program can talk to the line.
int OpenRawSlave(const std::string& path);

}  // namespace norvane::bench
