// norvane-fwupdate: the desktop program. It has no command line: the model and the image are
// fixed by the build, the port is chosen in the window.
#include <QApplication>
#include <memory>

#include "app/qt/main_window.h"
#include "app/qt/program_exit.h"
#include "engine/clock.h"
#include "engine/shared_state.h"
#include "link/system_links.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  norvane::SharedState state;
  const std::unique_ptr<norvane::LinkProvider> links = norvane::MakeSystemLinkProvider();
  norvane::MainWindow window(state, *links, norvane::SystemClock());
  window.show();
  return norvane::LeaveProgram(window, app.exec());
}
