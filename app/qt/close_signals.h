// SIGINT and SIGTERM to the desktop program: taken on the GUI thread and handled as a confirmed
// close of the window (MainWindow::Leave), so that a run in progress is recorded as interrupted
// and stopped through its link instead of being cut off. A later signal changes nothing, so that
// it cannot cut off the record or the release of the port while the run stops.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include "app/qt/main_window.h"

namespace norvane {

class CloseSignals : public QObject {
 public:
  // Blocks SIGINT and SIGTERM (those the program was not started to ignore) in the calling
  // thread, and so in every thread it starts later. Construct it before the QApplication,
  // whose threads must inherit the block.
  CloseSignals();
  // Unblocks them in the calling thread: one that came meanwhile has its usual effect then.
  ~CloseSignals() override;
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  // Once the QApplication exists: `onFirst` gets the first signal's number on the GUI thread.
  // Without a way to take the signals, they keep their usual effect.
  void Deliver(std::function<void(int)> onFirst);

 private:
  void Take();

  sigset_t blocked_{};
  int descriptor_ = -1;  // the signalfd
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void(int)> onFirst_;
  bool first_ = true;
};

// "SIGINT", "SIGTERM"; "signal N" for another.
std::string SignalName(int signal);

// The first signal ends `window` as a confirmed close does (MainWindow::Leave), the run in
// progress recorded as interrupted by the signal, and the event loop with 128 + the signal's
// number, the status the signal would have given.
void LeaveOnSignals(CloseSignals& taken, MainWindow& window);

}  // namespace norvane
