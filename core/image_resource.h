// The image carried inside the running program, as the platform provides it: a resource on
// Windows, linked-in bytes elsewhere.
#pragma once

#include <cstdint>

namespace norvane {

struct ImageResource {
  const void* handle = nullptr;  // what ReleaseImageResource releases; null when absent
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
};

ImageResource FindImageResource();
void ReleaseImageResource(const void* handle);

// The embedded image's SHA-256 as 64 lower-case hexadecimal digits, worked out when the program
// was built (core/image_digest.cmake): naming the image reads none of its bytes.
extern const char kEmbeddedImageSha256[];

}  // namespace norvane
