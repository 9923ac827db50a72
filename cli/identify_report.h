// What --identify prints per PLC: one line for people, one JSON object for --json.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/identify_plc.h"

namespace norvane::cli {

struct IdentifyFacts {
  std::string_view port;   // as the operator named it, or "USB" for the USB search
  int selectedRow = -1;    // the catalogue row of the model whose checks ran
  std::string_view image;  // the image's build name, or the image file given
  const Identification* found = nullptr;
};

// "/dev/ttyUSB0: running its firmware, MR5-KW5-V4 (ID code 0x000C), D1386 0x0000 (MR5-KW5
// family), D1001 0x0041 (V4.xx): may not take the image MR5-KW5-V2_...: MR5-KW5 V4.xx CAN
// NOT downgrade to V2.xx / V3.xx " on one line; the message at its end is the update's own.
std::string IdentifyLine(const IdentifyFacts& facts);

// The same as one JSON object: {"event":"identify","port":...,"state":"application",...}.
std::string IdentifyEvent(const IdentifyFacts& facts);

}  // namespace norvane::cli
