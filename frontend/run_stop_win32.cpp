// Windows: the stop has no wake descriptor; its waiters wait on the stop itself, and the links'
// reads and writes wait on a manual-reset event beside their own, set once as the stop is
// requested.
#include "frontend/run_stop.h"

#include <windows.h>

namespace norvane::frontend {

RunStop::RunStop() {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event != nullptr) wakeEvent_ = reinterpret_cast<std::intptr_t>(event);
}

RunStop::~RunStop() {
  if (wakeEvent_ != -1) CloseHandle(reinterpret_cast<HANDLE>(wakeEvent_));
}

void RunStop::Wake() {
  if (wakeEvent_ != -1) SetEvent(reinterpret_cast<HANDLE>(wakeEvent_));
}

LinkWake RunStop::WakeForLinks() const { return LinkWake{wakeEvent_}; }

}  // namespace norvane::frontend
