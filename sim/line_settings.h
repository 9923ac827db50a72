// The serial line settings the simulated PLC sees, and the two settings it expects.
#pragma once

#include <string>

namespace norvane::sim {

enum class Parity { None, Even, Odd };

struct LineSettings {
  unsigned baud = 38400;  // a freshly opened port
  unsigned dataBits = 8;
  Parity parity = Parity::None;
  unsigned stopBits = 1;
  // A pseudo-terminal always reports 8 data bits and no parity, whatever the host set; then
  // only the baud rate and the stop bits can be judged.
  bool framingKnown = true;
};

// 9600 baud 7E1: application mode and the loader until "UPDATE" is acknowledged.
LineSettings ApplicationLine();
// 115200 baud 8N1: the loader after "UPDATE".
LineSettings TransferLine();

bool operator==(const LineSettings& a, const LineSettings& b);

// Whether `seen` matches `expected` in everything `seen` can tell.
bool Matches(const LineSettings& seen, const LineSettings& expected);

// "9600 baud 7E1", or "9600 baud, 1 stop bit" when the framing is not known.
std::string Describe(const LineSettings& line);

// Time one byte takes on the wire: 10 bits (start, 8 data or 7 data and parity, stop).
double ByteSeconds(const LineSettings& line);

}  // namespace norvane::sim
