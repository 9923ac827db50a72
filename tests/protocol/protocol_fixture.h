// What the protocol tests share: a selected model with a scripted link as its open link, and
// builders for the PLC's replies.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/model_selection.h"
#include "core/shared_state.h"
#include "tests/support/scripted_link.h"

namespace norvane::test {

// A selected model whose link (hSerial) is a scripted link.
struct Plc {
  explicit Plc(std::string_view model) {
    SelectModel(state, model);
    auto owned = std::make_unique<ScriptedLink>();
    link = owned.get();
    state.hSerial = std::move(owned);
  }
  SharedState state;
  ScriptedLink* link;
};

// A Modbus ASCII frame of these bytes with its LRC appended: ":", upper-case digits, CR LF.
inline Bytes Modbus(std::initializer_list<std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = ":";
  std::uint8_t sum = 0;
  auto put = [&text](std::uint8_t b) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  };
  for (std::uint8_t b : bytes) {
    put(b);
    sum = static_cast<std::uint8_t>(sum + b);
  }
  put(static_cast<std::uint8_t>(-sum));
  text += "\r\n";
  return ToBytes(text);
}

// A 19-character function 0x64 reply: four leading bytes, status, data byte 1, data byte 2.
inline Bytes Reply64(std::uint8_t status, std::uint8_t data1 = 0, std::uint8_t data2 = 0) {
  return Modbus({0x00, 0x64, 0x01, 0x59, status, data1, data2});
}

// A 15-character function 0x03 reply carrying one register value.
inline Bytes Reply03(std::uint16_t value) {
  return Modbus({0x00, 0x03, 0x02, static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value & 0xFF)});
}

inline ScriptedLink::Answer Answer(Bytes reply) { return ScriptedLink::Reply(std::move(reply)); }

}  // namespace norvane::test
