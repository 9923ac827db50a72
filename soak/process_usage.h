// What the process holds: open file descriptors and memory, to show that many updates leave
// nothing behind.
#pragma once

#include <cstddef>

namespace norvane::soak {

struct ProcessUsage {
  std::size_t openDescriptors = 0;
  std::size_t heapInUse = 0;  // bytes held through operator new
  std::size_t residentKiB = 0;
};

ProcessUsage MeasureProcess();

}  // namespace norvane::soak
