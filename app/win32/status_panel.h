// The status panel: six painters that draw its fields onto a drawing surface of the main window
// from the shared state. The window argument is not used.
#pragma once

#include <windows.h>

#include "app/common/panel_layout.h"

namespace norvane::win32 {

void DisplayElapsedTime(HWND window, HDC surface);
void DisplayProgressBar(HWND window, HDC surface);
void DisplayStatus(HWND window, HDC surface);
void DisplayErrCounter(HWND window, HDC surface);
void DisplayDate(HWND window, HDC surface);
void DisplayLogo(HWND window, HDC surface);

// Right edge of the red bar for a progress in percent: 510 pixels stand for 100 %.
using panel::ProgressBarRight;

}  // namespace norvane::win32
