#include "app/win32/status_panel.h"

#include <cstdio>
#include <cstring>

#include "app/win32/window_globals.h"

namespace norvane::win32 {

namespace {

constexpr int kSystemColour = COLOR_SCROLLBAR;  // system colour index 0, the window background
constexpr int kLogoResourceId = 12;
constexpr int kLogoWidth = 87;
constexpr int kLogoHeight = 28;

const char kDateLine[] = "Date: 2023/03/28";
const char kElapsedLabel[] = "Elapsed Time:              sec";
const char kStatusLabel[] = "Status: ";
const char* const kPhaseWords[] = {"Idle", "Erasing", "Programming"};

void DrawText(HDC surface, int x, int y, const char* text) {
  TextOutA(surface, x, y, text, static_cast<int>(std::strlen(text)));
}

void FillSystemColour(HDC surface, RECT area) {
  FillRect(surface, &area, GetSysColorBrush(kSystemColour));
}

}  // namespace

void DisplayDate(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  DrawText(surface, 300, 25, kDateLine);
}

void DisplayElapsedTime(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  FillSystemColour(surface, {160, 70, 335, 90});
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%3d%c", Get(State().elapsedTime), '\0');
  DrawText(surface, 160, 70, kElapsedLabel);
  DrawText(surface, 270, 70, seconds);
}

void DisplayProgressBar(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  const int progress = Get(State().progress);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  const RECT field{10, 105, 520, 125};
  FillRect(surface, &field, white);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT bar{10, 105, ProgressBarRight(progress), 125};
  FillRect(surface, &bar, red);
  FillSystemColour(surface, {10, 140, 130, 160});
  char label[32];
  std::snprintf(label, sizeof label, "Progress:            %c%c", '%', '\0');
  char percent[16];
  std::snprintf(percent, sizeof percent, "%3d%c", progress, '\0');
  DrawText(surface, 10, 140, label);
  DrawText(surface, 85, 140, percent);
  DeleteObject(white);
  DeleteObject(red);
}

void DisplayStatus(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  FillSystemColour(surface, {160, 140, 300, 160});
  DrawText(surface, 160, 140, kStatusLabel);
  const int status = Get(State().flashStatus);
  if (status >= 0 && status <= 2) DrawText(surface, 209, 140, kPhaseWords[status]);
}

void DisplayErrCounter(HWND, HDC surface) {
  SetBkMode(surface, TRANSPARENT);
  FillSystemColour(surface, {320, 140, 540, 160});
  char counters[64];
  std::snprintf(counters, sizeof counters, "# of Error/Total Error: %d/%d%c",
                Get(State().errCounter), Get(State().totalErrCounter), '\0');
  DrawText(surface, 320, 140, counters);
}

void DisplayLogo(HWND, HDC surface) {
  HANDLE logo = LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kLogoResourceId),
                           IMAGE_BITMAP, kLogoWidth, kLogoHeight, LR_DEFAULTCOLOR);
  if (logo == nullptr) return;
  HDC offscreen = CreateCompatibleDC(surface);
  HGDIOBJ previous = SelectObject(offscreen, logo);
  BITMAP size{};
  GetObjectA(logo, sizeof size, &size);
  BitBlt(surface, 435, 15, size.bmWidth, size.bmHeight, offscreen, 0, 0, SRCCOPY);
  SelectObject(offscreen, previous);
  DeleteDC(offscreen);
  DeleteObject(logo);
}

}  // namespace norvane::win32
