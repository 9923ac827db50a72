// Hands work from the worker thread to the GUI thread and waits for it: the worker's requests
// (enable Start, stop the seconds timer, show a message) run where the window lives, and the
// worker goes on only once they are done, so its order of steps holds exactly.
//
// The worker waits in slices and gives up waiting once the relay is abandoned: that happens
// only when the program leaves with a run in progress, so no wait outlasts the window.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>

namespace norvane {

class GuiRelay {
 public:
  // `context` lives on the GUI thread; the tasks run in its event queue.
  explicit GuiRelay(QObject* context);

  // A task gets a `done` function and calls it once when its work is complete (a message box
  // calls it when the operator presses OK). Run blocks until then, or until Abandon.
  using Task = std::function<void(std::function<void()> done)>;
  void Run(Task task);

  // Every wait in Run returns at once from now on.
  void Abandon();

 private:
  QObject* context_;  // the main window, which outlives every run
  std::atomic<bool> abandoned_{false};
};

}  // namespace norvane
