// norvane-fwupdate: the desktop program. The model and the image are fixed by the build and the
// port is chosen in the window; the one option, --port NAME, names a port for the list (see
// app/qt/desktop_options.h). Qt's own options are taken by QApplication first.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "app/qt/carried_fonts.h"
#include "app/qt/desktop_options.h"
#include "app/qt/main_window.h"
#include "app/qt/program_exit.h"
#include "build_config.h"
#include "engine/worker/clock.h"
#include "engine/core/shared_state.h"
#include "link/system_links.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  const norvane::ParsedDesktopOptions parsed = norvane::ParseDesktopOptions(arguments);
  if (!parsed.ok()) {
    std::fprintf(stderr, "norvane-fwupdate: %s\n%s", parsed.error.toLocal8Bit().constData(),
                 norvane::DesktopUsage().toLocal8Bit().constData());
    return 2;
  }
  // Said at start-up: without its font the window still opens, but its texts may overlap.
  for (const QString& missing : norvane::LoadCarriedFonts()) {
    std::fprintf(stderr, "norvane-fwupdate: %s\n", missing.toLocal8Bit().constData());
  }
  norvane::SharedState state;
  const std::unique_ptr<norvane::LinkProvider> links = norvane::MakeSystemLinkProvider();
  norvane::MainWindow window(state, *links, norvane::SystemClock(), norvane::build::kImageBuildName,
                             parsed.options.port);
  window.show();
  return norvane::LeaveProgram(window, app.exec());
}
