// The firmware image for the length of one run: load, size check, reading front to back,
// release. The image is linked into the program (or supplied as bytes) and never interpreted.
#pragma once

#include <cstdint>
#include <string>

#include "core/shared_state.h"

namespace norvane {

// Loads the embedded image (or state.suppliedImage when set) and sets hGLOBAL, fin and
// fileLength; the cursor stands at the first byte. Returns false when there is no image to
// load; the worker must not go on then.
bool LoadFile(SharedState& state);

struct SizeCheck {
  bool pass = true;
  std::string message;  // the failure message when !pass
};

// Whether fileLength fits the selected model's size-limit class. No side effects.
SizeCheck CheckFileSize(const SharedState& state);

// Copies `count` bytes from the cursor into `buf` and advances the cursor. Returns the count
// copied: `count`, or 0 when it is 0 or negative. The caller guarantees the bytes remain.
std::int32_t FileRead(SharedState& state, std::uint8_t* buf, std::int32_t count);

// Releases the loaded image.
void CloseFile(SharedState& state);

}  // namespace norvane
