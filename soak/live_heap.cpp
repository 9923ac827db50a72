#include "soak/live_heap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace norvane::soak {

namespace {

std::atomic<std::size_t> live{0};

// Each block carries its size in front of it, in a header that keeps the block aligned for
// every fundamental type.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* TryAllocate(std::size_t size) noexcept {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  live.fetch_add(size, std::memory_order_relaxed);
  return static_cast<char*>(block) + kHeader;
}

void* Allocate(std::size_t size) {
  void* p = TryAllocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  live.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

std::size_t LiveHeapBytes() { return live.load(std::memory_order_relaxed); }

}  // namespace norvane::soak

void* operator new(std::size_t size) { return norvane::soak::Allocate(size); }
void* operator new[](std::size_t size) { return norvane::soak::Allocate(size); }
void operator delete(void* p) noexcept { norvane::soak::Release(p); }
void operator delete[](void* p) noexcept { norvane::soak::Release(p); }
void operator delete(void* p, std::size_t) noexcept { norvane::soak::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { norvane::soak::Release(p); }
// Every form that pairs with the ones above must be replaced too (the standard library's
// temporary buffers use the nothrow form, then the sized delete).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return norvane::soak::TryAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return norvane::soak::TryAllocate(size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { norvane::soak::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { norvane::soak::Release(p); }
