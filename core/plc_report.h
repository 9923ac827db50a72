// What the PLC said about itself during a run: the replies the model checks judge, kept as they
// were read, so that an identify can show them and an update's record can keep them. A value the
// run did not ask for stays unset.
#pragma once

#include <cstdint>
#include <optional>

namespace norvane {

// A register or version byte as the checks take it: `value` is 0 when no valid reply came,
// which the checks judge like any other 0; `answered` tells the two apart for the reader.
struct ReportedValue {
  std::uint16_t value = 0;
  bool answered = false;
};

struct PlcReport {
  // The ID code in the firmware's last reply to "ID" that carried status 6 (also one that
  // the check refused: a PLC of another model).
  std::optional<std::uint16_t> idCode;
  std::optional<ReportedValue> d1386;
  std::optional<ReportedValue> d1001;
  std::optional<ReportedValue> d1148;
  // The loader version: as the running firmware reports it (sub-command 05), or, in the loader,
  // as its "VERSION" reply forms BT_fu_version. Major in the high, minor in the low nibble.
  std::optional<ReportedValue> loaderVersion;
  // The ID code in the loader's last acknowledged reply to "ID".
  std::optional<std::uint16_t> loaderIdCode;
  // The bytes that came in the reads of the handshake (sub-command 0x01), usable or not: a
  // handshake without a usable reply is silence only when this is 0.
  std::uint64_t handshakeBytes = 0;
};

}  // namespace norvane
