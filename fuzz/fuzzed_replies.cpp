/*
 * Turns fuzz input into the answer to one host write at a time. Next draws a way of delivery and,
 * where that needs a fitting reply, has WellFormed build one from the start of the request: a
 * colon leads to the Modbus side, anything else to the loader side. Next then times, splits,
 * damages or extends the result. Every draw comes from the one shared provider, so the order of
 * the draws fixes what an input means, and adding or moving one changes what kept inputs replay.
 */
#include "fuzz/fuzzed_replies.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace norvane::fuzz {

namespace {

using test::Bytes;
using test::ScriptedLink;
using test::VirtualTime;

enum class Delivery : std::uint8_t {
  FailedWrite,
  Silence,
  RawBytes,
  Whole,
  SingleBytes,
  AfterGarbage,
  Corrupted,
  Trailing,
};
// Must equal the number of Delivery values: a smaller count would leave the last ones unreachable,
// a larger one would yield values the switch in Next does not handle.
constexpr std::uint8_t kDeliveries = 8;

bool Starts(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// ":" + upper-case hexadecimal of the bytes and their LRC + CR LF.
Bytes ModbusFrame(Bytes decoded) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : decoded) sum = static_cast<std::uint8_t>(sum + b);
  // The check byte is the two's complement of the sum: 00 7F add up to 7F, so 81 is appended and
  // the text is :007F81 with CR LF.
  decoded.push_back(static_cast<std::uint8_t>(-sum));
  constexpr char kDigits[] = "0123456789ABCDEF";
  Bytes text{':'};
  for (std::uint8_t b : decoded) {
    text.push_back(static_cast<std::uint8_t>(kDigits[b >> 4]));
    text.push_back(static_cast<std::uint8_t>(kDigits[b & 0x0F]));
  }
  text.push_back('\r');
  text.push_back('\n');
  return text;
}

}  // namespace

std::uint16_t FuzzedReplies::SomeId() {
  switch (input_.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return modelId_;
    // Clears the top bit, the form the loader harness expects from models outside UsbModels: 8001
    // becomes 0001.
    case 1: return static_cast<std::uint16_t>(modelId_ & 0x7FFF);
    case 2: return 0x000D;
    default: return input_.ConsumeIntegral<std::uint16_t>();
  }
}

// Mostly within the 3000 ms read time-out; one delay in eight falls beyond it.
VirtualTime FuzzedReplies::SomeDelay() {
  return VirtualTime{input_.ConsumeIntegralInRange<int>(0, 3500)};
}

Bytes FuzzedReplies::ModbusReply(std::span<const std::uint8_t> written) {
  if (Starts(written, ":0003")) {  // one holding register: address, function, count, value
    const auto value = input_.ConsumeIntegral<std::uint16_t>();
    return ModbusFrame({0x00, 0x03, 0x02, static_cast<std::uint8_t>(value >> 8),
                        static_cast<std::uint8_t>(value & 0xFF)});
  }
  if (Starts(written, ":007F")) return ModbusFrame({0x00, 0x7F});  // nothing is relied on
  // Function 0x64: four leading bytes, status, data 1, data 2.
  std::uint8_t status = 0;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  switch (input_.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: status = 5; break;
    case 1: status = 6; break;
    case 2: status = 0x15; break;  // exception reply: class and code below
    default: status = input_.ConsumeIntegral<std::uint8_t>(); break;
  }
  // Tests the value, not the case taken, so a 0x15 drawn by the default branch also gets a class
  // and code instead of an ID.
  if (status == 0x15) {
    data1 = input_.ConsumeIntegralInRange<std::uint8_t>(0, 3);
    data2 = input_.ConsumeIntegralInRange<std::uint8_t>(0, 8);
  } else {
    const std::uint16_t id = SomeId();
    data1 = static_cast<std::uint8_t>(id >> 8);
    data2 = static_cast<std::uint8_t>(id & 0xFF);
  }
  return ModbusFrame({0x00, 0x64, 0x01, 0x59, status, data1, data2});
}

Bytes FuzzedReplies::LoaderReply(std::span<const std::uint8_t> written) {
  const std::uint8_t first = input_.ConsumeBool() ? std::uint8_t{0x06}
                                                  : input_.ConsumeIntegral<std::uint8_t>();
  // The size is compared too, because a longer frame may happen to begin with the same two
  // letters.
  if (Starts(written, "ID") && written.size() == 2) {
    const std::uint16_t id = SomeId();
    return {first, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id & 0xFF)};
  }
  if (Starts(written, "VERSION")) {
    return {first, input_.ConsumeIntegral<std::uint8_t>(), input_.ConsumeIntegral<std::uint8_t>()};
  }
  // ERASE, UPDATE, end of transmission, block frames: one byte. 0x16 is the flash write error.
  constexpr std::uint8_t kOneByteReplies[] = {0x06, 0x06, 0x16, 0x15};
  // 0x06 stands twice in the table, so half of the draws from it acknowledge the frame.
  return {input_.ConsumeBool() ? kOneByteReplies[input_.ConsumeIntegralInRange<int>(0, 3)] : first};
}

Bytes FuzzedReplies::WellFormed(std::span<const std::uint8_t> written) {
  return Starts(written, ":") ? ModbusReply(written) : LoaderReply(written);
}

ScriptedLink::Answer FuzzedReplies::Next(std::span<const std::uint8_t> written) {
  if (input_.remaining_bytes() == 0) return ScriptedLink::WriteFails(0);
  const auto delivery = static_cast<Delivery>(input_.ConsumeIntegral<std::uint8_t>() % kDeliveries);
  ScriptedLink::Answer answer;
  switch (delivery) {
    case Delivery::FailedWrite:
      // At most one byte less than the request, so the write is always incomplete: 0 to 14 for 15
      // bytes. An empty write is handled apart because size() - 1 would wrap.
      answer.accepted =
          written.empty() ? 0 : input_.ConsumeIntegralInRange<std::size_t>(0, written.size() - 1);
      break;
    case Delivery::Silence: break;
    case Delivery::RawBytes: {
      const auto length = input_.ConsumeIntegralInRange<std::size_t>(0, 40);
      answer.reply.push_back({SomeDelay(), input_.ConsumeBytes<std::uint8_t>(length)});
      break;
    }
    // Braces evaluate from left to right, so the delay is drawn before the reply's fields;
    // SingleBytes draws them the other way round.
    case Delivery::Whole: answer.reply.push_back({SomeDelay(), WellFormed(written)}); break;
    case Delivery::SingleBytes: {
      const Bytes reply = WellFormed(written);
      // Each byte arrives one gap after the one before, so a reply can begin in time and end late:
      // 19 bytes from 100 ms with gaps of 200 ms end at 3700 ms.
      const VirtualTime gap{input_.ConsumeIntegralInRange<int>(0, 1200)};
      VirtualTime at = SomeDelay();
      for (std::uint8_t b : reply) {
        answer.reply.push_back({at, {b}});
        at += gap;
      }
      break;
    }
    case Delivery::AfterGarbage: {
      Bytes reply = input_.ConsumeBytes<std::uint8_t>(input_.ConsumeIntegralInRange<int>(1, 8));
      const Bytes tail = WellFormed(written);
      reply.insert(reply.end(), tail.begin(), tail.end());
      answer.reply.push_back({SomeDelay(), std::move(reply)});
      break;
    }
    case Delivery::Corrupted: {
      Bytes reply = WellFormed(written);
      // WellFormed returns at least one byte on each path, so size() - 1 does not wrap.
      const auto at = input_.ConsumeIntegralInRange<std::size_t>(0, reply.size() - 1);
      if (input_.ConsumeBool()) {
        reply[at] = static_cast<std::uint8_t>(std::tolower(reply[at]));  // lower-case digit
      } else {
        // The mask is never 0, so the byte is sure to change: 0x06 with mask 0x10 becomes 0x16.
        reply[at] ^= input_.ConsumeIntegralInRange<std::uint8_t>(1, 255);
      }
      answer.reply.push_back({SomeDelay(), std::move(reply)});
      break;
    }
    case Delivery::Trailing: {
      Bytes reply = WellFormed(written);
      const Bytes extra =
          input_.ConsumeBytes<std::uint8_t>(input_.ConsumeIntegralInRange<int>(1, 20));
      reply.insert(reply.end(), extra.begin(), extra.end());
      answer.reply.push_back({SomeDelay(), std::move(reply)});
      break;
    }
  }
  return answer;
}

}  // namespace norvane::fuzz
