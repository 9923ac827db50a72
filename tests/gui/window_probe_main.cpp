// norvane-window-probe: draws the desktop program's window on Qt's offscreen platform, as a
// separate process so that a test can run it under another font configuration, and saves what
// the operator would see.
//
//   norvane-window-probe WINDOW.png BOX.png
//
// WINDOW.png: the idle window. BOX.png: an operator message (the re-plug prompt) in its box.
// Prints the families that the window's font and the message's font resolve to.
#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QTest>
#include <cstdio>

#include "app/qt/main_window.h"
#include "tests/gui/gui_fixture.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: norvane-window-probe WINDOW.png BOX.png\n");
    return 2;
  }
  norvane::testing::EnsureApplication();
  norvane::testing::NoDeviceLinks links;
  norvane::testing::NoWaitClock clock;
  norvane::SharedState state;
  norvane::MainWindow window(state, links, clock);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    std::fprintf(stderr, "norvane-window-probe: the window was not shown\n");
    return 1;
  }
  bool closed = false;
  window.ShowOperatorMessage(
      QStringLiteral("Please REPLUG the USB Cable, and then press OK to continue"),
      QStringLiteral("Information"), norvane::MessageIcon::Information, [&] { closed = true; });
  QMessageBox* box = norvane::testing::WaitForMessageBox(window);
  if (box == nullptr) {
    std::fprintf(stderr, "norvane-window-probe: the message box was not shown\n");
    return 1;
  }
  const bool saved = norvane::testing::Grab(window).save(QString::fromLocal8Bit(argv[1])) &&
                     box->grab().toImage().save(QString::fromLocal8Bit(argv[2]));
  std::printf("window font: %s\nmessage font: %s\n",
              QFontInfo(window.font()).family().toLocal8Bit().constData(),
              QFontInfo(box->font()).family().toLocal8Bit().constData());
  box->button(QMessageBox::Ok)->click();
  return saved && closed ? 0 : 1;
}
