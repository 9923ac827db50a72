/*
 * Takes a snapshot of the process's descriptors and memory from Linux's /proc and the live heap
 * counter.
 */
#include "soak/process_usage.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "soak/live_heap.h"

namespace norvane::soak {

ProcessUsage MeasureProcess() {
  ProcessUsage usage;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    ++usage.openDescriptors;
  }
  // The check keeps the unsigned count from wrapping when the listing could not be opened.
  if (usage.openDescriptors > 0) --usage.openDescriptors;  // the directory being listed
  usage.heapInUse = LiveHeapBytes();
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  if (statm >> pages >> resident) {
    // Resident pages become KiB: 300 pages of 4096 bytes give 1200.
    usage.residentKiB = resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / 1024;
  }
  return usage;
}

}  // namespace norvane::soak
