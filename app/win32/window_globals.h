// The Windows desktop program's process-wide variables: the shared state of the update, and the
// window variables under their given names. Only the GUI thread touches the window variables.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/common/window_rules.h"
#include "core/shared_state.h"

namespace norvane::win32 {

inline constexpr char szClassName[] = "WindowsApp";
inline constexpr const char* kWindowTitle = window::kWindowTitle;

// Control ids, timers and the window's outer size.
inline constexpr int kFileOpenCommandId = 1;  // IDOK: only the Enter key issues it
inline constexpr int kStartButtonId = 2;      // IDCANCEL too: the message loop keeps Escape away
inline constexpr int kPortListId = 7;
inline constexpr int kModelListId = 8;
inline constexpr UINT_PTR kSecondsTimerId = window::kSecondsTimerId;
inline constexpr UINT kSecondsTimerPeriod = window::kSecondsTimerPeriodMs;
inline constexpr UINT_PTR kRepaintTimerId = window::kRepaintTimerId;
inline constexpr UINT kRepaintTimerPeriod = window::kRepaintTimerPeriodMs;
inline constexpr int kWindowWidth = window::kWindowWidth;
inline constexpr int kWindowHeight = window::kWindowHeight;

// Sent by the worker (through its Operator) so that the GUI thread, which owns timer 5, stops
// it; SendMessage returns once it has.
inline constexpr UINT kStopSecondsTimerMessage = WM_APP + 5;
// Posted by the worker once its run has ended: a record that could not be kept, its warning
// text (a std::string the window procedure takes over) in lParam.
inline constexpr UINT kHistoryWarningMessage = WM_APP + 6;
// Posted by the worker's thread once its run has ended, after any history warning.
inline constexpr UINT kWorkerEndedMessage = WM_APP + 7;

SharedState& State();

extern HWND hMainWindow;
extern HWND hStartButton;
extern HWND hModelList;
extern HWND hComPortList;
extern int totalComPort;  // entries the port-list filling has added
extern int ComSelidx;     // position the operator last picked in the port list
extern bool isFileChosed;
extern char szFile[window::kPathCapacity];
extern OPENFILENAMEA ofn;

// The port named on the command line (--port NAME), when one was; set before the window is made.
extern std::optional<std::string> commandLinePort;

}  // namespace norvane::win32
