// The image carried inside the running program, as the platform provides it: a resource on
// Windows, linked-in bytes elsewhere.
#pragma once

#include <cstdint>

namespace norvane {

struct ImageResource {
  const void* handle = nullptr;       // what ReleaseImageResource releases; null when absent
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
};

ImageResource FindImageResource();
void ReleaseImageResource(const void* handle);

}  // namespace norvane
