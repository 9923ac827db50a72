// The image linked into the program by image_resource_incbin.S: always present, nothing to
// release.
#include "core/image_resource.h"

extern "C" const std::uint8_t norvane_image_begin[];
extern "C" const std::uint8_t norvane_image_end[];

namespace norvane {

ImageResource FindImageResource() {
  return {norvane_image_begin, norvane_image_begin,
          static_cast<std::uint32_t>(norvane_image_end - norvane_image_begin)};
}

void ReleaseImageResource(const void*) {}

}  // namespace norvane
