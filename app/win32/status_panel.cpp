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

RECT Rect(Area a) { return RECT{a.left, a.top, a.right, a.bottom}; }

void PanelText(HDC surface, Spot at, const char* text) {
  TextOutA(surface, at.x, at.y, text, static_cast<int>(std::strlen(text)));
}

// A text drawn inside its field's room and nowhere else.
void PanelText(HDC surface, Area room, Spot at, const char* text) {
  const RECT clip = Rect(room);
  ExtTextOutA(surface, at.x, at.y, ETO_CLIPPED, &clip, text, static_cast<UINT>(std::strlen(text)),
              nullptr);
}

void FillSystemColour(HDC surface, Area area) {
  const RECT rect = Rect(area);
  // The system owns this brush, so it is not deleted here, unlike the brushes DisplayProgressBar
  // creates.
  FillRect(surface, &rect, GetSysColorBrush(kSystemColour));
}

COLORREF Gdi(panel::Colour c) { return RGB(c.red, c.green, c.blue); }

}  // namespace

void DisplayDate(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  PanelText(surface, panel::kDateAt, panel::kDateLine);
}

void DisplayElapsedTime(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  // Must come before the text: without the fill, new digits would be drawn over the old ones.
  FillSystemColour(surface, panel::kElapsedRoom);
  const std::string seconds = panel::Number3(Get(State().elapsedTime));
  PanelText(surface, panel::kElapsedRoom, panel::kElapsedLabelAt, panel::kElapsedLabel);
  PanelText(surface, panel::kElapsedRoom, panel::kSecondsAt, seconds.c_str());
}

void DisplayProgressBar(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  // Read once, so that the bar and the number agree even if the worker changes the progress during
  // the painting. At 50 % the red part is 255 of the 510 pixels.
  const int progress = Get(State().progress);
  HBRUSH white = CreateSolidBrush(Gdi(panel::kBarBackground));
  const Area field = panel::kBarField;
  const RECT whole = Rect(field);
  FillRect(surface, &whole, white);
  HBRUSH red = CreateSolidBrush(Gdi(panel::kBarColour));
  const RECT bar = Rect({field.left, field.top, ProgressBarRight(progress), field.bottom});
  FillRect(surface, &bar, red);
  FillSystemColour(surface, panel::kProgressRoom);
  const std::string percent = panel::Number3(progress);
  PanelText(surface, panel::kProgressRoom, panel::kProgressLabelAt, panel::kProgressLabel);
  PanelText(surface, panel::kProgressRoom, panel::kPercentAt, percent.c_str());
  DeleteObject(white);
  DeleteObject(red);
}

void DisplayStatus(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  FillSystemColour(surface, panel::kStatusRoom);
  PanelText(surface, panel::kStatusRoom, panel::kStatusLabelAt, panel::kStatusLabel);
  // A null word means the phase has no text: the cleared field then shows the label alone.
  if (const char* word = panel::PhaseWord(Get(State().flashStatus))) {
    PanelText(surface, panel::kStatusRoom, panel::kPhaseAt, word);
  }
}

void DisplayErrCounter(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  FillSystemColour(surface, panel::kCounterRoom);
  const std::string counters = panel::CounterText(Get(State().errCounter),
                                                  Get(State().totalErrCounter));
  PanelText(surface, panel::kCounterRoom, panel::kCounterAt, counters.c_str());
}

void DisplayLogo(HWND, HDC surface) {
  // Loaded and scaled to 87 x 28 once, on the first tick, and kept for the program's life: the
  // same pixels as loading bitmap resource 12 anew on every tick, without its cost ten times a
  // second. The GUI thread alone paints.
  static const HANDLE logo = LoadImageA(GetModuleHandleA(nullptr),
                                        MAKEINTRESOURCEA(kLogoResourceId), IMAGE_BITMAP,
                                        panel::kLogoWidth, panel::kLogoHeight, LR_DEFAULTCOLOR);
  if (logo == nullptr) return;
  HDC offscreen = CreateCompatibleDC(surface);
  HGDIOBJ previous = SelectObject(offscreen, logo);
  BITMAP size{};
  GetObjectA(logo, sizeof size, &size);
  BitBlt(surface, panel::kLogoAt.x, panel::kLogoAt.y, size.bmWidth, size.bmHeight, offscreen, 0, 0,
         SRCCOPY);
  SelectObject(offscreen, previous);
  DeleteDC(offscreen);
}

}  // namespace norvane::win32
