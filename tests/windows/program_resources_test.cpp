// The resources the two Windows programs carry, read from the .exe files as data: the image as
// "BIN" 8 in both, and in the desktop program the icon, the logo, the manifest and the version.
// The paths come in NORVANE_DESKTOP_EXE, NORVANE_CLI_EXE and NORVANE_IMAGE_FILE (the image the
// build embeds).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

struct Module {
  explicit Module(const char* variable) {
    const char* path = std::getenv(variable);
    if (path == nullptr) return;
    handle = LoadLibraryExA(path, nullptr,
                            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  }
  ~Module() {
    if (handle != nullptr) FreeLibrary(handle);
  }
  std::string_view Bytes(LPCSTR type, LPCSTR name) const {
    HRSRC found = FindResourceA(handle, name, type);
    if (found == nullptr) return {};
    const void* data = LockResource(LoadResource(handle, found));
    return {static_cast<const char*>(data), SizeofResource(handle, found)};
  }
  HMODULE handle = nullptr;
};

// An unset variable and an unreadable file both give an empty string. The caller must reject that,
// or a missing resource, also empty, would compare equal.
std::string ImageFileBytes() {
  const char* path = std::getenv("NORVANE_IMAGE_FILE");
  if (path == nullptr) return {};
  // Binary mode keeps CR LF pairs and 0x1A bytes as they are in the file.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ProgramResources, BothProgramsCarryTheImageAsBin8ByteForByte) {
  const std::string expected = ImageFileBytes();
  ASSERT_FALSE(expected.empty()) << "NORVANE_IMAGE_FILE names the embedded image";
  for (const char* program : {"NORVANE_DESKTOP_EXE", "NORVANE_CLI_EXE"}) {
    SCOPED_TRACE(program);
    Module module(program);
    ASSERT_NE(module.handle, nullptr);
    const std::string_view image = module.Bytes("BIN", MAKEINTRESOURCEA(8));
    EXPECT_EQ(image.size(), expected.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print the whole binary image.
    EXPECT_TRUE(image == expected) << "the resource differs from the image file";
  }
}

TEST(ProgramResources, DesktopProgramCarriesIconLogoManifestAndVersion) {
  Module module("NORVANE_DESKTOP_EXE");
  ASSERT_NE(module.handle, nullptr);

  // LR_DEFAULTSIZE loads the icon at the system's default size, so this shows only that it loads;
  // the stored size is read from the group below.
  HANDLE icon = LoadImageA(module.handle, MAKEINTRESOURCEA(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE);
  ASSERT_NE(icon, nullptr);
  // The icon group holds a 128 x 128 image.
  const std::string_view group = module.Bytes(MAKEINTRESOURCEA(14), MAKEINTRESOURCEA(1));
  // A 6-byte header, then 14 bytes per image: bytes 6 and 7 are the first entry's width and
  // height.
  ASSERT_GE(group.size(), 6u + 14u);
  // Without the cast, 128 in a signed char would read as -128.
  EXPECT_EQ(static_cast<unsigned char>(group[6]), 128u);
  EXPECT_EQ(static_cast<unsigned char>(group[7]), 128u);
  DestroyIcon(static_cast<HICON>(icon));

  HANDLE logo = LoadImageA(module.handle, MAKEINTRESOURCEA(12), IMAGE_BITMAP, 0, 0, 0);
  ASSERT_NE(logo, nullptr);
  BITMAP size{};
  GetObjectA(logo, sizeof size, &size);
  EXPECT_EQ(size.bmWidth, 708);
  EXPECT_EQ(size.bmHeight, 218);
  DeleteObject(logo);

  const std::string_view manifest = module.Bytes(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string_view::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string_view::npos);
  EXPECT_NE(manifest.find("dpiAware"), std::string_view::npos);

  // The version functions take a path, not a module handle; it is not null here, since the module
  // was loaded through the same variable.
  const char* path = std::getenv("NORVANE_DESKTOP_EXE");
  DWORD ignored = 0;
  const DWORD length = GetFileVersionInfoSizeA(path, &ignored);
  ASSERT_GT(length, 0u);
  std::string info(length, '\0');
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, length, info.data()));
  char* product = nullptr;
  UINT productLength = 0;
  // product is set to point into info, which must stay alive and unchanged while it is read.
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904b0\\ProductName",
                             reinterpret_cast<void**>(&product), &productLength));
  EXPECT_STREQ(product, "Norvane PLC Firmware Update Program");
}

}  // namespace
