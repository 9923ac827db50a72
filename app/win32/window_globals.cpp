#include "app/win32/window_globals.h"

namespace norvane::win32 {

SharedState& State() {
  // Never destroyed: a stopped run that has not run out within its bound is left behind when
  // the program ends, its worker still using the state.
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
