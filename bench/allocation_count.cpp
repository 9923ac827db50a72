#include "bench/allocation_count.h"

#include <cstdlib>

#ifdef NORVANE_BENCH_COUNT_ALLOCATIONS
// The C library's allocator under its exported internal names; the wrappers below forward to it.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t n, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
#endif

namespace norvane::bench {

namespace {

// Initial-exec thread-locals of the program itself: reading them never allocates.
thread_local bool tCounting = false;
thread_local AllocationTally tTally;

[[maybe_unused]] void Note(std::size_t size) {
  if (!tCounting) return;
  ++tTally.count;
  tTally.bytes += size;
  if (size > tTally.largest) tTally.largest = size;
}

}  // namespace

CountAllocations::CountAllocations() {
  tTally = {};
  tCounting = true;
}

CountAllocations::~CountAllocations() { tCounting = false; }

AllocationTally CountAllocations::tally() const { return tTally; }

bool AllocationCountingAvailable() {
#ifdef NORVANE_BENCH_COUNT_ALLOCATIONS
  return true;
#else
  return false;
#endif
}

}  // namespace norvane::bench

#ifdef NORVANE_BENCH_COUNT_ALLOCATIONS
// operator new in the C++ runtime calls malloc, so these also see every C++ allocation.
extern "C" void* malloc(std::size_t size) {
  norvane::bench::Note(size);
  return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t n, std::size_t size) {
  norvane::bench::Note(n * size);
  return __libc_calloc(n, size);
}

extern "C" void* realloc(void* p, std::size_t size) {
  norvane::bench::Note(size);
  return __libc_realloc(p, size);
}
#endif
