/*
 * Supplies the two reference line settings, compares an observed setting with them, and turns a
 * setting into text or into the wire time of one byte.
 */
#include "sim/line_settings.h"

namespace norvane::sim {

LineSettings ApplicationLine() { return {9600, 7, Parity::Even, 1, true}; }
LineSettings TransferLine() { return {115200, 8, Parity::None, 1, true}; }

bool operator==(const LineSettings& a, const LineSettings& b) {
  return a.baud == b.baud && a.dataBits == b.dataBits && a.parity == b.parity &&
         a.stopBits == b.stopBits && a.framingKnown == b.framingKnown;
}

bool Matches(const LineSettings& seen, const LineSettings& expected) {
  if (seen.baud != expected.baud || seen.stopBits != expected.stopBits) return false;
  // Data bits and parity are left out, so 115200 baud with 1 stop bit matches TransferLine()
  // whatever framing the host chose.
  if (!seen.framingKnown) return true;
  return seen.dataBits == expected.dataBits && seen.parity == expected.parity;
}

std::string Describe(const LineSettings& line) {
  std::string text = std::to_string(line.baud) + " baud";
  if (!line.framingKnown) {
    return text + ", " + std::to_string(line.stopBits) +
           (line.stopBits == 1 ? " stop bit" : " stop bits");
  }
  const char parity = line.parity == Parity::None ? 'N' : (line.parity == Parity::Even ? 'E' : 'O');
  return text + " " + std::to_string(line.dataBits) + parity + std::to_string(line.stopBits);
}

double ByteSeconds(const LineSettings& line) {
  // A rate of 0 gives 0 s instead of a division by zero; 9600 baud gives about 1.04 ms.
  return line.baud == 0 ? 0.0 : 10.0 / static_cast<double>(line.baud);
}

}  // namespace norvane::sim
