// The trivial peer of the overhead benchmark: on the master end of a pseudo-terminal it reads
// each whole block frame (0x02 ... CRC) and answers 0x06 at once; a lone 0x04 is answered 0x06
// too. It never checks the CRC or the numbering: it costs the sender as little as a peer can.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace norvane::bench {

class AckPeer {
 public:
  // frameLength: 261 or 133. Starts answering at once on its own thread.
  AckPeer(int masterFd, std::size_t frameLength);
  // Waits for the peer to see the slave end close (or its idle bound to run out).
  ~AckPeer();
  AckPeer(const AckPeer&) = delete;
  AckPeer& operator=(const AckPeer&) = delete;

  // Valid after Join().
  void Join();
  std::size_t frames() const { return frames_; }
  std::size_t endsOfTransfer() const { return eots_; }
  std::size_t strayBytes() const { return stray_; }

 private:
  void Run();

  int fd_;
  std::size_t frameLength_;
  std::size_t frames_ = 0;
  std::size_t eots_ = 0;
  std::size_t stray_ = 0;
  std::thread thread_;
};

}  // namespace norvane::bench
