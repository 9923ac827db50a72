#include "app/qt/gui_relay.h"

#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <future>
#include <memory>

namespace norvane {

namespace {
// How often a waiting worker looks whether the relay was abandoned.
constexpr std::chrono::milliseconds kWaitSlice{100};
}  // namespace

GuiRelay::GuiRelay(QObject* context) : context_(context) {}

void GuiRelay::Run(Task task) {
  QObject* context = context_;
  if (abandoned_.load()) return;
  if (QThread::currentThread() == context->thread()) {
    task([] {});  // already on the GUI thread: nothing to wait for here
    return;
  }
  // Shared, so that a task that completes after an abandoned wait still has its promise.
  auto finished = std::make_shared<std::promise<void>>();
  auto once = std::make_shared<std::atomic<bool>>(false);
  std::future<void> ready = finished->get_future();
  QMetaObject::invokeMethod(
      context,
      [task = std::move(task), finished, once] {
        task([finished, once] {
          if (!once->exchange(true)) finished->set_value();
        });
      },
      Qt::QueuedConnection);
  while (ready.wait_for(kWaitSlice) != std::future_status::ready) {
    if (abandoned_.load()) return;
  }
}

void GuiRelay::Abandon() { abandoned_.store(true); }

}  // namespace norvane
