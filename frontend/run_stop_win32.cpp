// Windows: the stop has no wake descriptor; its waiters wait on the stop itself.
#include "frontend/run_stop.h"

namespace norvane::frontend {

RunStop::RunStop() = default;
RunStop::~RunStop() = default;
void RunStop::Wake() {}

}  // namespace norvane::frontend
