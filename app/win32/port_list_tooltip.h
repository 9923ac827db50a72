// The port list's tooltip: the selected entry whole, for a name given with --port that is wider
// than the closed list (which shows only its start).
#pragma once

#include <windows.h>

namespace norvane::win32 {

// Gives the port list a tooltip owned by the main window; its text is asked for when shown.
void AddPortListTooltip(HWND mainWindow, HWND portList, HINSTANCE instance);

// WM_NOTIFY of the main window: answers the tooltip's request for its text and returns true;
// false for any other notification.
bool AnswerPortListTooltip(LPARAM notification);

}  // namespace norvane::win32
