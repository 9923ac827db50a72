#include "bench/bench_image.h"

#include "core/image_resource.h"
#include "tests/support/test_image.h"

namespace norvane::bench {

BenchImage::BenchImage(std::size_t length) {
  const ImageResource image = FindImageResource();
  if (image.bytes != nullptr && image.size >= length) {
    bytes_ = {image.bytes, length};
  } else {
    own_ = testkit::TestImage(length);
    bytes_ = own_;
  }
  // Touch every page once, so that neither side of a comparison pays the first page faults.
  volatile std::uint8_t sink = 0;
  for (std::size_t i = 0; i < bytes_.size(); i += 4096) {
    sink = static_cast<std::uint8_t>(sink + bytes_[i]);
  }
  (void)sink;
}

}  // namespace norvane::bench
