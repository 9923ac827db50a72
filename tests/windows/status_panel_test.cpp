// The GDI painters of the status panel, drawing onto an off-screen 24-bit surface from chosen
// shared-state values; the pixels that matter are read back.
#include "app/win32/status_panel.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "app/win32/window_globals.h"

namespace norvane::win32 {
namespace {

class Surface {
 public:
  Surface() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels_),
                               nullptr, 0);
    previous_ = SelectObject(dc_, bitmap_);
    // Something that is none of the panel's colours, so that every fill shows.
    HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc_, &all, green);
    DeleteObject(green);
  }
  ~Surface() {
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const {
    GdiFlush();
    const std::uint32_t p = pixels_[y * kWidth + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Whether any pixel of the rectangle differs from `colour`.
  bool AnyOtherThan(RECT r, COLORREF colour) const {
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        if (At(x, y) != colour) return true;
      }
    }
    return false;
  }

 private:
  static constexpr int kWidth = 544;
  static constexpr int kHeight = 205;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
  std::uint32_t* pixels_ = nullptr;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

TEST(DisplayProgressBar, RedBarOf510PixelsForAHundredPercentOnAWhiteField) {
  struct {
    int progress;
    int right;  // exclusive right edge of the red bar
  } cases[] = {{0, 10}, {1, 15}, {33, 178}, {50, 265}, {100, 520}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress);
    Set(State().progress, c.progress);
    Surface surface;
    DisplayProgressBar(nullptr, surface.dc());
    EXPECT_EQ(ProgressBarRight(c.progress), c.right);
    if (c.right > 10) {
      EXPECT_EQ(surface.At(10, 105), kRed);
      EXPECT_EQ(surface.At(c.right - 1, 124), kRed);
    }
    if (c.right < 520) {
      EXPECT_EQ(surface.At(c.right, 105), kWhite);
      EXPECT_EQ(surface.At(519, 124), kWhite);
    }
    // Nothing outside the field.
    EXPECT_NE(surface.At(520, 110), kWhite);
    EXPECT_NE(surface.At(9, 110), kRed);
    EXPECT_NE(surface.At(100, 104), kWhite);
  }
  Set(State().progress, 0);
}

TEST(DisplayStatus, PhaseWordOnlyForTheThreeKnownPhases) {
  const COLORREF background = GetSysColor(COLOR_SCROLLBAR);
  // "Status: " alone, as a value outside 0 to 2 draws it: the reference for the word's place
  // (in a wide font the label reaches into it).
  Set(State().flashStatus, 7);
  Surface labelOnly;
  DisplayStatus(nullptr, labelOnly.dc());
  EXPECT_TRUE(labelOnly.AnyOtherThan({160, 140, 209, 160}, background)) << "no label";

  for (int status : {0, 1, 2, 3, -1}) {
    SCOPED_TRACE(status);
    Set(State().flashStatus, status);
    Surface surface;
    DisplayStatus(nullptr, surface.dc());
    bool differs = false;
    for (int y = 140; y < 160 && !differs; ++y) {
      for (int x = 209; x < 300 && !differs; ++x) differs = surface.At(x, y) != labelOnly.At(x, y);
    }
    EXPECT_EQ(differs, status >= 0 && status <= 2);
    // The field is cleared with the system colour, and only the field.
    EXPECT_EQ(surface.At(161, 159), background);
    EXPECT_EQ(surface.At(250, 139), RGB(0, 128, 0));
    EXPECT_EQ(surface.At(250, 160), RGB(0, 128, 0));
  }
  Set(State().flashStatus, 0);
}

}  // namespace
}  // namespace norvane::win32
