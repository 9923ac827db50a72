// Writes the placeholder firmware image: deterministic, exactly the shipped image's length, and
// holding every byte value, the protocol's own control bytes (0x02, 0x04, 0x06, 0x15, 0x16,
// 0x1A) in runs as well, so that a transfer that drops, repeats or reorders bytes is caught.
//
// usage: make_placeholder_image OUTPUT
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  constexpr std::size_t kLength = 2076672;  // 0x1FB000
  std::vector<std::uint8_t> image(kLength);

  // Every byte value once, in order, then a run of each control byte.
  std::size_t at = 0;
  for (int v = 0; v < 256; ++v) image[at++] = static_cast<std::uint8_t>(v);
  for (std::uint8_t control : {0x02, 0x04, 0x06, 0x15, 0x16, 0x1A}) {
    for (int i = 0; i < 64; ++i) image[at++] = control;
  }
  // The rest from a fixed-seed xorshift generator: no two blocks alike.
  std::uint32_t x = 0x4E4F5256u;
  for (; at < kLength; ++at) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    image[at] = static_cast<std::uint8_t>(x >> 24);
  }

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(image.data(), 1, image.size(), out) == image.size();
  if (std::fclose(out) != 0 || !ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
