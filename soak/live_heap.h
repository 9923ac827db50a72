// The bytes this program holds through operator new right now. The soak program replaces the
// global allocation functions to count them exactly; the allocator's own statistics would also
// count the blocks it keeps cached for reuse.
#pragma once

#include <cstddef>

namespace norvane::soak {

std::size_t LiveHeapBytes();

}  // namespace norvane::soak
