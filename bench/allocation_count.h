// Counts the heap allocations made by one thread inside a scope: the benchmark's proof that the
// transfer allocates nothing and never copies the image. Linking allocation_count.cpp replaces
// malloc, calloc and realloc for the whole program with counting wrappers around the C
// library's own allocator.
#pragma once

#include <cstddef>

namespace norvane::bench {

struct AllocationTally {
  std::size_t count = 0;    // allocations (malloc, calloc, realloc, operator new)
  std::size_t bytes = 0;    // bytes asked for in all
  std::size_t largest = 0;  // largest single request
};

// While alive, allocations made by the constructing thread are tallied.
class CountAllocations {
 public:
  CountAllocations();
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;
  AllocationTally tally() const;
};

// False when the program was built without the counting allocator (sanitizer builds, whose
// runtime owns malloc).
bool AllocationCountingAvailable();

}  // namespace norvane::bench
