#include "app/qt/gui_relay.h"

#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <utility>

namespace norvane {

namespace {
// How often a waiting worker looks whether the relay was abandoned.
constexpr std::chrono::milliseconds kWaitSlice{100};
}  // namespace

void GuiRelay::Run(Task task) {
  if (abandoned_.load()) return;
  if (QThread::currentThread() == thread()) {
    task([] {});  // already on the GUI thread: nothing to wait for here
    return;
  }
  // Shared, so that a task that completes after an abandoned wait still has its completion.
  auto completion = std::make_shared<Completion>();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({std::move(task), completion});
  }
  QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(completion->mutex);
  while (!completion->finished.wait_for(lock, kWaitSlice, [&] { return completion->done; })) {
    if (abandoned_.load()) return;
  }
}

void GuiRelay::Drain() {
  std::deque<Pending> ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready.swap(queue_);
  }
  for (Pending& pending : ready) {
    if (abandoned_.load()) return;
    std::shared_ptr<Completion> completion = pending.completion;
    pending.task([completion] {
      std::lock_guard<std::mutex> lock(completion->mutex);
      completion->done = true;
      completion->finished.notify_all();
    });
  }
}

void GuiRelay::Abandon() { abandoned_.store(true); }

}  // namespace norvane
