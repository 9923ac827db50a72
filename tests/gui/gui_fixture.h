// What the GUI tests share: the application on Qt's offscreen platform, a window with its own
// shared state, bounded waits on the event loop, and the operator's view of the window (its
// open message boxes and file dialogs, the keys it receives).
#pragma once

#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "app/qt/main_window.h"
#include "build_config.h"
#include "core/shared_state.h"
#include "link/clock.h"
#include "link/link.h"

namespace norvane::testing {

// Creates the QApplication once per process (offscreen unless QT_QPA_PLATFORM says otherwise).
void EnsureApplication();

// Runs the event loop until `done` holds or `timeout` has passed; returns `done()`.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A key as the platform delivers it: to the window that has the focus, then its focus widget.
void PressKey(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The open message boxes and file dialogs owned by the window.
QList<QMessageBox*> OpenMessageBoxes(QWidget& window);
QFileDialog* OpenFileDialog(QWidget& window);
// Picks `path` in the dialog and presses its Open button.
void Choose(QFileDialog& dialog, const QString& path);

// The message the operator sees, and pressing its OK button.
struct SeenMessage {
  std::string text;
  std::string caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool operator==(const SeenMessage&) const = default;
};
void PrintTo(const SeenMessage& message, std::ostream* out);
SeenMessage Seen(const QMessageBox& box);
// Presses the box's only button, OK; its owner becomes the active window again.
void PressOk(QMessageBox& box);

// Waits for exactly one open box and returns it (nullptr after the time-out).
QMessageBox* WaitForMessageBox(QWidget& window,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The window as the program draws it.
QImage Grab(QWidget& window);

// A link provider with no device behind it: every open fails. Opens can be held back until the
// test releases them, so that a run stays in progress with no message box open.
class NoDeviceLinks final : public LinkProvider {
 public:
  OpenResult OpenComPort(const std::string& name) override;
  OpenResult OpenUsbDevice() override;
  void Hold();
  void Release();
  int opens() const { return opens_.load(); }

 private:
  OpenResult Open();
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  std::atomic<int> opens_{0};
};

// Whole-second waits that take no time.
class NoWaitClock final : public Clock {
 public:
  void SleepSeconds(unsigned) override {}
};

// A window of the shipped build (BT600 over USB) with its own state and links.
struct WindowUnderTest {
  explicit WindowUnderTest(LinkProvider& links,
                           std::string_view buildName = build::kImageBuildName);
  ~WindowUnderTest();  // waits (bounded) for a run in progress to end first

  SharedState state;
  NoWaitClock clock;
  std::unique_ptr<MainWindow> window;
};

}  // namespace norvane::testing
