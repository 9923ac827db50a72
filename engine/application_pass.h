// The application-mode pass: the PLC runs its firmware. It checks that the PLC is the model the
// image is for, asks it to enter its loader and has the operator reconnect it.
#pragma once

#include "engine/worker_run.h"

namespace norvane {

enum class PassEnd {
  EndRun,    // the final message has been shown (and the seconds timer stopped)
  NextPass,  // the erase request was accepted and the link is ready for the next handshake
};

// Runs after a handshake that found the PLC in ApplicationMode.
PassEnd RunApplicationPass(const WorkerRun& run);

}  // namespace norvane
