/*
 * Returns exitCode unless AbandonRun reports true; then flushes by hand before _Exit.
 */
#include "app/qt/program_exit.h"

#include <cstdio>
#include <cstdlib>

namespace norvane {

int LeaveProgram(MainWindow& window, int exitCode) {
  if (window.AbandonRun()) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
  return exitCode;
}

}  // namespace norvane
