// The bootloader-mode pass: the PLC runs its loader. It checks the loader, erases the flash,
// sends the whole image and shows the final message. It always ends the run.
#pragma once

#include "engine/worker_run.h"

namespace norvane {

// Runs after a handshake that found the PLC in BootloaderMode; shows exactly one final message.
void RunBootloaderPass(const WorkerRun& run);

}  // namespace norvane
