// What a front end hands to the update worker for one run.
#pragma once

#include "core/shared_state.h"
#include "engine/operator.h"
#include "link/clock.h"
#include "link/link.h"

namespace norvane {

// The front end fills the record before it starts the worker and keeps every member alive until
// the worker has returned.
struct BurnParams {
  Operator* window = nullptr;     // owner of every message; the Start control; the seconds timer
  SharedState* state = nullptr;   // the shared variables of this program
  LinkProvider* links = nullptr;  // opens the COM port or the USB device
  Clock* clock = nullptr;         // the whole-second waits after a reconnect prompt
};

}  // namespace norvane
