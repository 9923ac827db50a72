// The image carried as resource "BIN" 8 of the running program: found, loaded, locked and sized
// with the resource functions, and freed again at the end of a run.
#include "core/image_resource.h"

#include <windows.h>

namespace norvane {

namespace {
constexpr WORD kImageResourceId = 8;
constexpr char kImageResourceType[] = "BIN";
}  // namespace

ImageResource FindImageResource() {
  HMODULE self = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(kImageResourceId), kImageResourceType);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(self, found);
  if (loaded == nullptr) return {};
  const void* bytes = LockResource(loaded);
  const DWORD size = SizeofResource(self, found);
  return {loaded, static_cast<const std::uint8_t*>(bytes), static_cast<std::uint32_t>(size)};
}

void ReleaseImageResource(const void* handle) {
  // A no-op on 32- and 64-bit Windows, kept because the resource was loaded for this run.
  if (handle != nullptr) FreeResource(const_cast<void*>(handle));
}

}  // namespace norvane
