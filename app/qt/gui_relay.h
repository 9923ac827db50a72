// Hands work from the worker thread to the GUI thread and waits for it: the worker's requests
// (enable Start, stop the seconds timer, show a message) run where the window lives, and the
// worker goes on only once they are done, so its order of steps holds exactly.
//
// Each request travels through a queue under a std::mutex; Qt's event queue only carries the
// wake-up ("drain the queue") and no data, so every hand-over between the two threads is one
// that a thread checker can see. The worker waits in slices and gives up waiting once the relay
// is abandoned: that happens only when the program leaves with a run in progress, so no wait
// outlasts the window.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace norvane {

class GuiRelay : public QObject {
  Q_OBJECT

 public:
  // Made on the GUI thread; the tasks run there.
  GuiRelay() = default;

  // A task gets a `done` function and calls it once its work is complete (a message box calls
  // it when the operator presses OK). Run blocks until then, or until Abandon.
  using Task = std::function<void(std::function<void()> done)>;
  void Run(Task task);

  // Every wait in Run returns at once from now on, and no further task runs.
  void Abandon();

 private:
  struct Completion {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
  };
  struct Pending {
    Task task;
    std::shared_ptr<Completion> completion;
  };

  // GUI thread: runs the tasks queued so far.
  Q_INVOKABLE void Drain();

  std::mutex mutex_;
  std::deque<Pending> queue_;
  std::atomic<bool> abandoned_{false};
};

}  // namespace norvane
