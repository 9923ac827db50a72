// A pseudo-terminal pair for link tests: the test plays the device on the master side, the link
// opens the slave by its path.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace norvane::testing {

class PtyPair {
 public:
  PtyPair();  // fails the current test when no pseudo-terminal can be had
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_; }

  void WriteToSlave(const std::vector<std::uint8_t>& bytes) const;
  // Waits (bounded) until the slave's input queue holds at least count bytes.
  bool WaitUntilSlaveHas(std::size_t count) const;
  // Waits (bounded) until the slave's input queue holds exactly count bytes.
  bool WaitUntilSlaveHolds(std::size_t count) const;
  // Reads from the master until count bytes arrived or a second has passed without any.
  std::vector<std::uint8_t> ReadFromSlave(std::size_t count) const;

  termios Settings() const;  // the slave's line settings, read through the master
  void Apply(const termios& settings) const;

  void CloseMaster();  // hangs the slave side up

 private:
  int master_ = -1;
  int probe_ = -1;  // a second slave descriptor, only for looking at its input queue
  std::string slavePath_;
};

}  // namespace norvane::testing
