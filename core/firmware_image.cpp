#include "core/firmware_image.h"

#include <cstring>
#include <iterator>
#include <string>

#include "core/image_resource.h"
#include "core/model_catalogue.h"
#include "core/selected_model.h"

namespace norvane {

namespace {

// The largest image of each size class, in SizeClass order. The texts are shown as they stand,
// although for two classes the product in the text is not the limit.
struct SizeLimit {
  std::uint32_t limit;
  const char* message;
};

constexpr SizeLimit kSizeLimits[] = {
    {0x80000, "The file size EXCEEDS the MAXIMUM size (128 * 1024 * 4)"},  // Max128kx4
    {0xE0000, "The file size EXCEEDS the MAXIMUM size (128 * 1024 * 7)"},  // Max128kx7
    {0x3000, "The file size EXCEEDS the MAXIMUM size (4 * 1024)"},         // Max4k
    {0xA000, "The file size EXCEEDS the MAXIMUM size (40 * 1024)"},        // Max40k
    {0x1FB000, "The file size EXCEEDS the MAXIMUM size (2028 * 1024)"},    // Max2028k
    {0x78800, "The file size EXCEEDS the MAXIMUM size (2 * 1024 * 240)"},  // Max2kx240
};
static_assert(std::size(kSizeLimits) == static_cast<std::size_t>(SizeClass::Max2kx240) + 1);

}  // namespace

bool LoadFile(SharedState& state) {
  if (state.suppliedImage) {
    state.hGLOBAL = &state.suppliedImage;  // nothing to release, but marks the image as loaded
    state.fin = state.suppliedImage->data();
    state.fileLength.store(static_cast<std::uint32_t>(state.suppliedImage->size()),
                           std::memory_order_relaxed);
    return true;
  }
  const ImageResource image = FindImageResource();
  if (image.handle == nullptr || image.bytes == nullptr) return false;
  state.hGLOBAL = image.handle;
  state.fin = image.bytes;
  state.fileLength.store(image.size, std::memory_order_relaxed);
  return true;
}

SizeCheck CheckFileSize(const SharedState& state) {
  // A selection outside the catalogue reads as the empty name: a model of no group, judged by
  // the last size class.
  const ModelFacts& model = SelectedFacts(state);
  const std::uint32_t length = state.fileLength.load(std::memory_order_relaxed);
  const SizeLimit& sizeLimit = kSizeLimits[static_cast<std::size_t>(model.size)];
  if (length > sizeLimit.limit) return {false, sizeLimit.message};
  // An empty image would have the loader erase its flash and then receive nothing, and the run
  // would end as a success: refuse it before anything is sent.
  if (length == 0) {
    return {false, "The firmware image is empty (0 bytes), so there is nothing to write to the "
                   "PLC. Use the complete image from the maker."};
  }
  // A loader that neither erases nor receives the image's reserved tail would, for an image no
  // longer than it, erase nothing and receive nothing, and the run would still end as a success:
  // such a model needs at least one byte more.
  if (model.reserve > 0 && length <= model.reserve) {
    return {false, "The firmware image is " + std::to_string(length) + " bytes, but the " +
                       std::string(model.name) + " needs at least " +
                       std::to_string(model.reserve + 1) +
                       " bytes. Use the complete image from the maker."};
  }
  return {};
}

std::int32_t FileRead(SharedState& state, std::uint8_t* buf, std::int32_t count) {
  if (count <= 0) return 0;
  std::memcpy(buf, state.fin, static_cast<std::size_t>(count));
  state.fin += count;
  return count;
}

void CloseFile(SharedState& state) {
  if (!state.suppliedImage) ReleaseImageResource(state.hGLOBAL);
  state.hGLOBAL = nullptr;
}

}  // namespace norvane
