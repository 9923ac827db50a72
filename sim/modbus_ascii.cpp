/*
 * Recognises application-mode requests by comparing their whole text with a fixed table, and
 * builds reply frames and readable dumps of bytes. Nothing is decoded on the way in, while replies
 * get their LRC computed here.
 */
#include "sim/modbus_ascii.h"

#include <array>

namespace norvane::sim {

namespace {

struct Entry {
  const char* text;
  Request request;
  std::uint8_t target;
};

// Every request of application mode, written out with its LRC. The 0x5B variant of the
// version request is listed so that it is recognised and judged, although no host may send it.
constexpr std::array<Entry, 14> kRequests = {{
    {":007F81", Request::WakeUp, 0},
    {":006401590141", Request::Handshake, 0x59},
    {":0064015B013F", Request::Handshake, 0x5B},
    {":006401594944B5", Request::AppId, 0x59},
    {":0064015B4944B3", Request::AppId, 0x5B},
    {":0003156A00017D", Request::ReadD1386, 0},
    {":000313E9000100", Request::ReadD1001, 0},
    {":0003147C00016C", Request::ReadD1148, 0},
    {":00640159053D", Request::AppVersion, 0x59},
    {":0064015B053B", Request::AppVersion, 0x5B},
    {":006401594552415345D2", Request::AppErase, 0x59},
    {":0064015B4552415345D0", Request::AppErase, 0x5B},
    {":00640159063C", Request::EraseFollowUp, 0x59},
    {":0064015B063A", Request::EraseFollowUp, 0x5B},
}};

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

// The match is exact, LRC and upper-case digits included, so a request with a wrong LRC or
// lower-case hexadecimal yields nullopt.
std::optional<KnownRequest> IdentifyRequest(std::string_view text) {
  for (const Entry& e : kRequests) {
    if (text == e.text) return KnownRequest{e.request, e.target};
  }
  return std::nullopt;
}

std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> frame;
  // Two digits for each byte, plus 5: the colon, two LRC digits, CR and LF.
  frame.reserve(bytes.size() * 2 + 5);
  frame.push_back(':');
  std::uint8_t sum = 0;
  auto put = [&](std::uint8_t b) {
    frame.push_back(static_cast<std::uint8_t>(kHex[b >> 4]));
    frame.push_back(static_cast<std::uint8_t>(kHex[b & 0x0F]));
  };
  for (const std::uint8_t b : bytes) {
    put(b);
    sum = static_cast<std::uint8_t>(sum + b);
  }
  // The LRC is the two's complement of the byte sum modulo 256. For 00 64 01 59 01 the sum is BF
  // and the LRC 41.
  put(static_cast<std::uint8_t>(-sum));
  frame.push_back('\r');
  frame.push_back('\n');
  return frame;
}

std::string Printable(std::span<const std::uint8_t> bytes, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const std::uint8_t b = bytes[i];
    if (b >= 0x20 && b < 0x7F) {
      text += static_cast<char>(b);
    } else {
      text += "\\x";
      text += kHex[b >> 4];
      text += kHex[b & 0x0F];
    }
  }
  // The limit counts input bytes, not characters written: an escaped byte takes four characters.
  if (bytes.size() > limit) text += "...";
  return text;
}

}  // namespace norvane::sim
