// The PLC's side of a fuzzed conversation. Every write the host makes is answered as the next
// bytes of the fuzz input say: the write fails part-way, the line stays silent, raw bytes
// arrive, or a reply of the right shape for the request arrives with fuzzed fields (status,
// ID, version, acknowledgement byte), whole, split into single bytes with gaps, after garbage,
// with one byte corrupted, in lower-case hexadecimal, or followed by stray bytes; each early or
// late, within the 3000 ms time-out or beyond it. An exhausted input answers every write with a
// failed write, so that every run ends within the retry budget.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <span>

#include "tests/support/scripted_link.h"

namespace norvane::fuzz {

class FuzzedReplies {
 public:
  // modelId: the selected model's ID code, so that ID replies can also carry the right one.
  FuzzedReplies(FuzzedDataProvider& input, std::uint16_t modelId)
      : input_(input), modelId_(modelId) {}

  test::ScriptedLink::Answer Next(std::span<const std::uint8_t> written);

 private:
  test::Bytes WellFormed(std::span<const std::uint8_t> written);
  test::Bytes ModbusReply(std::span<const std::uint8_t> written);
  test::Bytes LoaderReply(std::span<const std::uint8_t> written);
  std::uint16_t SomeId();
  test::VirtualTime SomeDelay();

  FuzzedDataProvider& input_;
  std::uint16_t modelId_;
};

}  // namespace norvane::fuzz
