// The state shared by a front end and the update worker, under the names the whole program uses.
//
// One object, owned by the front end and handed to the worker. The values the GUI thread reads
// while the worker writes them are atomics with relaxed ordering: a value one repaint late is
// fine, a torn or racy read is not. The selection is written only while no worker exists.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/plc_report.h"
#include "core/port_text.h"
#include "link/link.h"

namespace norvane {

// Phase shown on the status panel.
enum FlashStatus : std::int32_t { kIdle = 0, kErasing = 1, kProgramming = 2 };

struct SharedState {
  // ---- Selection: written by the front end while no worker exists ----
  std::string selectedPLC;          // model name, at most 14 characters
  int selectedPLCIdx = 0;           // catalogue row of the selected model
  std::uint16_t selectedPLCID = 0;  // its ID code
  PortText selectedComPort;         // port-list entry: a serial port name, or "USB"

  // ---- Link and image: the worker's alone during a run ----
  std::unique_ptr<Link> hSerial;      // the open link; empty when closed or when the open failed
  const void* hGLOBAL = nullptr;      // the loaded image, kept so that it can be released
  const std::uint8_t* fin = nullptr;  // read cursor: the next image byte FileRead copies
  std::atomic<std::uint32_t> fileLength{0};  // image length; the file-open command may store it
  std::uint8_t BT_fu_version = 0;  // loader version: major in the high, minor in the low nibble

  // Bytes to update with instead of the embedded image (tests, the command line's --image).
  // They must outlive every run that uses them.
  std::optional<std::span<const std::uint8_t>> suppliedImage;
  // Their SHA-256 when the front end has worked it out already (64 lower-case hexadecimal
  // digits), so that the record of every update does not read the image again; empty: the
  // record works it out.
  std::string suppliedImageSha256;

  // What the PLC reported about itself in this run (its ID code, the registers and versions
  // the checks read): written by the worker's thread, read by the records after the final
  // message, on the same thread. Cleared at the start of every run.
  PlcReport reported;

  // ---- Panel values: written by the worker, read by the GUI thread ----
  std::atomic<std::int32_t> flashStatus{kIdle};
  std::atomic<std::int32_t> progress{0};
  std::atomic<std::int32_t> errCounter{0};
  std::atomic<std::int32_t> totalErrCounter{0};
  std::atomic<std::int32_t> elapsedTime{0};  // GUI adds one per tick of the seconds timer
  // Every block and the end of transfer were acknowledged and the last check (the quiet line
  // after them) has begun: a stop from here on cut that check short, not the transfer.
  std::atomic<bool> lastCheck{false};
  // The run is being stopped: the links' failures from here on are the stop's, not the line's,
  // and the counters leave them out. Set by the front end just before it requests the stop;
  // a stop is final, so nothing clears it.
  std::atomic<bool> stopping{false};
};

// Relaxed load and store: the panel values carry no ordering between threads.
inline std::int32_t Get(const std::atomic<std::int32_t>& v) {
  return v.load(std::memory_order_relaxed);
}
inline void Set(std::atomic<std::int32_t>& v, std::int32_t value) {
  v.store(value, std::memory_order_relaxed);
}

}  // namespace norvane
