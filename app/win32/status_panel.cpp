#include "app/win32/status_panel.h"

#include <cstring>
#include <string>

#include "app/win32/window_globals.h"

namespace norvane::win32 {

namespace {

using panel::Area;
using panel::Spot;

constexpr int kSystemColour = COLOR_SCROLLBAR;  // system colour index 0, the window background
constexpr int kLogoResourceId = 12;

void DrawText(HDC surface, Spot at, const char* text) {
  TextOutA(surface, at.x, at.y, text, static_cast<int>(std::strlen(text)));
}

RECT Rect(Area a) { return RECT{a.left, a.top, a.right, a.bottom}; }

void FillSystemColour(HDC surface, Area area) {
  const RECT rect = Rect(area);
  FillRect(surface, &rect, GetSysColorBrush(kSystemColour));
}

COLORREF Gdi(panel::Colour c) { return RGB(c.red, c.green, c.blue); }

}  // namespace

void DisplayDate(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  DrawText(surface, panel::kDateAt, panel::kDateLine);
}

void DisplayElapsedTime(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  FillSystemColour(surface, panel::kElapsedField);
  const std::string seconds = panel::Number3(Get(State().elapsedTime));
  DrawText(surface, panel::kElapsedLabelAt, panel::kElapsedLabel);
  DrawText(surface, panel::kSecondsAt, seconds.c_str());
}

void DisplayProgressBar(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  const int progress = Get(State().progress);
  HBRUSH white = CreateSolidBrush(Gdi(panel::kBarBackground));
  const Area field = panel::kBarField;
  const RECT whole = Rect(field);
  FillRect(surface, &whole, white);
  HBRUSH red = CreateSolidBrush(Gdi(panel::kBarColour));
  const RECT bar = Rect({field.left, field.top, ProgressBarRight(progress), field.bottom});
  FillRect(surface, &bar, red);
  FillSystemColour(surface, panel::kProgressField);
  const std::string percent = panel::Number3(progress);
  DrawText(surface, panel::kProgressLabelAt, panel::kProgressLabel);
  DrawText(surface, panel::kPercentAt, percent.c_str());
  DeleteObject(white);
  DeleteObject(red);
}

void DisplayStatus(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  FillSystemColour(surface, panel::kStatusField);
  DrawText(surface, panel::kStatusLabelAt, panel::kStatusLabel);
  if (const char* word = panel::PhaseWord(Get(State().flashStatus))) {
    DrawText(surface, panel::kPhaseAt, word);
  }
}

void DisplayErrCounter(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  FillSystemColour(surface, panel::kCounterField);
  const std::string counters =
      panel::CounterText(Get(State().errCounter), Get(State().totalErrCounter));
  DrawText(surface, panel::kCounterAt, counters.c_str());
}

void DisplayLogo(HWND, HDC surface) {
  HANDLE logo = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kLogoResourceId),
                           IMAGE_BITMAP, panel::kLogoWidth, panel::kLogoHeight, LR_DEFAULTCOLOR);
  if (logo == nullptr) return;
  HDC offscreen = CreateCompatibleDC(surface);
  HGDIOBJ previous = SelectObject(offscreen, logo);
  BITMAP size{};
  GetObjectA(logo, sizeof size, &size);
  BitBlt(surface, panel::kLogoAt.x, panel::kLogoAt.y, size.bmWidth, size.bmHeight, offscreen,
         0, 0, SRCCOPY);
  SelectObject(offscreen, previous);
  DeleteDC(offscreen);
  DeleteObject(logo);
}

}  // namespace norvane::win32
