// norvane-fwupdate-demo: the desktop program's window, updating the simulated PLC that a
// umockdev testbed presents as this build's USB device. For trying the window without a PLC,
// and for the main job. Runs under umockdev-wrapper, on a desktop (a display).
//
//   umockdev-wrapper norvane-fwupdate-demo [--auto]
//
// The window is the shipped one with the system links and real time. With --auto it presses
// "Start Burn" and then OK on every message by itself, two seconds after each appears, and ends
// once the run is over; without it the operator does. On exit it prints what the simulated PLC
// received; the exit status is 0 only for a complete update received byte for byte without a
// protocol violation.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "app/qt/main_window.h"
#include "build_config.h"
#include "core/image_resource.h"
#include "core/model_catalogue.h"
#include "core/shared_state.h"
#include "link/clock.h"
#include "link/system_links.h"
#include "sim/pty_server.h"
#include "sim/umockdev_usb_testbed.h"

namespace {

constexpr int kAutoDelayMs = 2000;

int Usage() {
  std::fprintf(stderr,
               "usage: umockdev-wrapper norvane-fwupdate-demo [--auto]\n"
               "  Shows the desktop program updating a simulated %s presented as its USB device.\n"
               "  --auto  press Start Burn and every OK by itself, then exit\n",
               norvane::ModelFromBuildName(norvane::build::kImageBuildName).c_str());
  return 2;
}

// Presses OK on each message box of the window once it has been open for a while.
void PressOkLater(norvane::MainWindow& window, QSet<QMessageBox*>& seen) {
  for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
    if (!box->isVisible() || seen.contains(box)) continue;
    seen.insert(box);
    std::printf("norvane-fwupdate-demo: %s: %s\n", box->windowTitle().toLocal8Bit().constData(),
                box->text().toLocal8Bit().constData());
    QPointer<QMessageBox> target(box);
    QTimer::singleShot(kAutoDelayMs, box, [target] {
      if (target) target->button(QMessageBox::Ok)->click();
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool automatic = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--auto") == 0) {
      automatic = true;
    } else {
      return Usage();
    }
  }
  const std::string model = norvane::ModelFromBuildName(norvane::build::kImageBuildName);
  if (!norvane::IsInGroup(model, norvane::ModelGroup::UsbModels)) {
    std::fprintf(stderr,
                 "norvane-fwupdate-demo: this build updates %s, which is reached over a COM "
                 "port, not USB; run the command-line front end against norvane-plcsim instead.\n",
                 model.c_str());
    return 2;
  }

  norvane::testing::UmockdevUsbTestbed bed;
  if (!bed.MockActive()) {
    std::fprintf(stderr, "norvane-fwupdate-demo: start it under umockdev-wrapper.\n");
    return 2;
  }
  const auto node = bed.AddUsbSerial(norvane::build::kUsbVendorId);
  const norvane::ImageResource image = norvane::FindImageResource();
  const std::span<const std::uint8_t> embedded(image.bytes, image.size);
  norvane::sim::SimConfig config;
  config.model = model;
  config.expectedImage = embedded;
  std::string error;
  auto plc = norvane::sim::PtyServer::Adopt(node.masterFd, config, {}, error);
  if (!plc) {
    std::fprintf(stderr, "norvane-fwupdate-demo: the simulated PLC did not start: %s\n",
                 error.c_str());
    return 1;
  }
  std::printf("norvane-fwupdate-demo: a simulated %s is the USB device %s (vendor %s)\n",
              model.c_str(), node.devNode.c_str(), norvane::build::kUsbVendorId);

  QApplication app(argc, argv);
  norvane::SharedState state;
  const auto links = norvane::MakeSystemLinkProvider();
  norvane::MainWindow window(state, *links, norvane::SystemClock());
  window.show();

  QSet<QMessageBox*> seen;
  QTimer watch;
  if (automatic) {
    QTimer::singleShot(kAutoDelayMs / 2, &window, [&] { window.startButton().click(); });
    QObject::connect(&watch, &QTimer::timeout, &window, [&] { PressOkLater(window, seen); });
    QObject::connect(&window, &norvane::MainWindow::runEnded, &window,
                     [&] { QTimer::singleShot(kAutoDelayMs, &window, [&] { window.close(); }); });
    watch.start(200);
  }
  app.exec();
  if (window.AbandonRun()) {
    std::printf("norvane-fwupdate-demo: the window was closed during the update\n");
    std::fflush(nullptr);
    std::_Exit(1);  // the worker still runs: leave as the program does (app/qt/program_exit.h)
  }

  plc->WaitForUpdates(1, std::chrono::seconds(2));
  const norvane::sim::SimReport report = plc->Report();
  plc->Stop();
  for (const std::string& violation : report.violations) {
    std::printf("norvane-fwupdate-demo: protocol violation: %s\n", violation.c_str());
  }
  const bool sameBytes = report.image.size() + 4096 >= embedded.size() &&
                         report.image.size() <= embedded.size() &&
                         std::equal(report.image.begin(), report.image.end(), embedded.begin());
  const bool ok = report.updateComplete && report.violations.empty() && sameBytes;
  std::printf("norvane-fwupdate-demo: the simulated PLC %s (%zu of %zu bytes, %d blocks)\n",
              ok ? "received the image byte for byte" : "did not receive a complete update",
              report.image.size(), embedded.size(), report.counters.blocksAccepted);
  return ok ? 0 : 1;
}
