#include "app/win32/port_list_tooltip.h"

#include <commctrl.h>

#include <cstring>

#include "app/win32/window_globals.h"

namespace norvane::win32 {

namespace {
HWND portListOfTip = nullptr;
// Static because the tooltip control reads the text through the returned pointer after the handler
// has returned.
char tipText[256] = {};
}  // namespace

void AddPortListTooltip(HWND mainWindow, HWND portList, HINSTANCE instance) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  if (!InitCommonControlsEx(&controls)) return;  // no tooltip: the list works as it is
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, mainWindow,
                             nullptr, instance, nullptr);
  if (tip == nullptr) return;
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = mainWindow;
  tool.uId = reinterpret_cast<UINT_PTR>(portList);
  tool.lpszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  portListOfTip = portList;
}

bool AnswerPortListTooltip(LPARAM notification) {
  auto* header = reinterpret_cast<NMHDR*>(notification);
  if (header->code != TTN_GETDISPINFOA || reinterpret_cast<HWND>(header->idFrom) != portListOfTip ||
      portListOfTip == nullptr) {
    return false;
  }
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(notification);
  tipText[0] = '\0';
  const LRESULT selected = SendMessageA(portListOfTip, CB_GETCURSEL, 0, 0);
  const LRESULT length = selected < 0 ? -1
                                      : SendMessageA(portListOfTip, CB_GETLBTEXTLEN,
                                                     static_cast<WPARAM>(selected), 0);
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof tipText) {
    SendMessageA(portListOfTip, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                 reinterpret_cast<LPARAM>(tipText));
  }
  info->lpszText = tipText;
  return true;
}

}  // namespace norvane::win32
