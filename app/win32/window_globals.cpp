#include "app/win32/window_globals.h"

namespace norvane::win32 {

SharedState& State() {
  // Never destroyed: closing the window ends the program at once, also while a worker still
  // uses the state.
  static SharedState* state = new SharedState();
  return *state;
}

HWND hMainWindow = nullptr;
HWND hStartButton = nullptr;
HWND hModelList = nullptr;
HWND hComPortList = nullptr;
int totalComPort = 0;
int ComSelidx = 0;
bool isFileChosed = false;
char szFile[window::kPathCapacity] = {};
OPENFILENAMEA ofn = {};
std::optional<std::string> commandLinePort;

}  // namespace norvane::win32
