#include "engine/core/firmware_image.h"

#include <cstring>
#include <string_view>

#include "engine/core/image_resource.h"
#include "engine/core/model_catalogue.h"
#include "engine/core/selected_model.h"

namespace norvane {

namespace {

// Size-limit classes, tried in order; a model in no list belongs to the last class. The texts
// are shown as they stand, although for two classes the product in the text is not the limit.
struct SizeClass {
  std::initializer_list<std::string_view> models;  // empty: every other model
  std::uint32_t limit;
  const char* message;
};

const SizeClass kSizeClasses[] = {
    {{"MR5-R-V2", "MR5-R-V4", "KW5-MOB", "GB58"}, 0x80000,
     "The file size EXCEEDS the MAXIMUM size (128 * 1024 * 4)"},
    {{"MR5-N", "HU46"}, 0xE0000, "The file size EXCEEDS the MAXIMUM size (128 * 1024 * 7)"},
    {{"40KW5-AIO"}, 0x3000, "The file size EXCEEDS the MAXIMUM size (4 * 1024)"},
    {{"BT600-AIO", "KW6-AIO", "PH6-AIO"}, 0xA000,
     "The file size EXCEEDS the MAXIMUM size (40 * 1024)"},
    {{"BT700", "BT600", "MR6-KW6", "MR6-KOMPLET", "FYP-Z", "BT500", "JG6PH6", "BT600-TO-BT700"},
     0x1FB000, "The file size EXCEEDS the MAXIMUM size (2028 * 1024)"},
    {{}, 0x78800, "The file size EXCEEDS the MAXIMUM size (2 * 1024 * 240)"},
};

// The 4 KiB-sector loaders never erase or send the image's last 4096 bytes; their counts are
// derived from fileLength - 4096. An image of 4096 bytes or less would erase nothing and send
// nothing, and the run would still end as a success: such a model needs at least one byte more.
constexpr std::uint32_t kSector4kReserved = 4096;
constexpr std::uint32_t kSector4kSmallest = kSector4kReserved + 1;

const SizeClass& ClassOf(std::string_view model) {
  for (const auto& c : kSizeClasses) {
    if (c.models.size() == 0 || IsOneOf(model, c.models)) return c;
  }
  return kSizeClasses[std::size(kSizeClasses) - 1];
}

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
  const std::string_view model = SelectedModel(state);
  const std::uint32_t length = state.fileLength.load(std::memory_order_relaxed);
  const SizeClass& sizeClass = ClassOf(model);
  if (length > sizeClass.limit) return {false, sizeClass.message};
  // An empty image would have the loader erase its flash and then receive nothing, and the run
  // would end as a success: refuse it before anything is sent.
  if (length == 0) {
    return {false, "The firmware image is empty (0 bytes), so there is nothing to write to the "
                   "PLC. Use the complete image from the maker."};
  }
  if (IsInGroup(model, ModelGroup::Sector4kModels) && length < kSector4kSmallest) {
    return {false, "The firmware image is " + std::to_string(length) + " bytes, but the " +
                       std::string(model) + " needs at least " +
                       std::to_string(kSector4kSmallest) +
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
