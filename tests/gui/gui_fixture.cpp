#include "tests/gui/gui_fixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <cstdlib>

// Qt is not built with ThreadSanitizer: its own threads (the file dialog's directory reader,
// the image thread pool) synchronise through futexes the tool cannot see, and the frees and
// copies they make through the tool's interceptors would read as races. Those calls are not
// checked; every access of this program's code still is.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }
#endif

namespace norvane::testing {

void EnsureApplication() {
  if (QApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "norvane_gui_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives as long as the test process
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

void PressKey(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr || target->window() != &window) target = &window;
  QTest::keyClick(target, key, modifiers);
}

QList<QMessageBox*> OpenMessageBoxes(QWidget& window) {
  QList<QMessageBox*> open;
  for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
    if (box->isVisible()) open << box;
  }
  return open;
}

QFileDialog* OpenFileDialog(QWidget& window) {
  for (QFileDialog* dialog : window.findChildren<QFileDialog*>()) {
    if (dialog->isVisible()) return dialog;
  }
  return nullptr;
}

void Choose(QFileDialog& dialog, const QString& path) {
  dialog.selectFile(path);
  QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
}

void PrintTo(const SeenMessage& message, std::ostream* out) {
  *out << "\"" << message.text << "\" (caption \"" << message.caption << "\", icon "
       << static_cast<int>(message.icon) << ")";
}

SeenMessage Seen(const QMessageBox& box) {
  return {box.text().toStdString(), box.windowTitle().toStdString(), box.icon()};
}

void PressOk(QMessageBox& box) {
  QAbstractButton* ok = box.button(QMessageBox::Ok);
  ASSERT_NE(ok, nullptr) << "the box has no OK button";
  ASSERT_EQ(box.buttons().size(), 1) << "the box has more than one button";
  QWidget* owner = box.parentWidget() != nullptr ? box.parentWidget()->window() : nullptr;
  ok->click();
  // The platform gives the activation back to the owner of a closed modal box; the offscreen
  // platform leaves no window active.
  if (owner != nullptr) QApplication::setActiveWindow(owner);
}

QMessageBox* WaitForMessageBox(QWidget& window, std::chrono::milliseconds timeout) {
  if (!WaitFor([&] { return !OpenMessageBoxes(window).isEmpty(); }, timeout)) return nullptr;
  const QList<QMessageBox*> open = OpenMessageBoxes(window);
  return open.size() == 1 ? open.front() : nullptr;
}

QImage Grab(QWidget& window) {
  return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

OpenResult NoDeviceLinks::OpenComPort(const std::string&) { return Open(); }
OpenResult NoDeviceLinks::OpenUsbDevice() { return Open(); }

OpenResult NoDeviceLinks::Open() {
  ++opens_;
  std::unique_lock<std::mutex> lock(mutex_);
  // Bounded: a test that forgets to release still ends.
  released_.wait_for(lock, std::chrono::seconds(20), [this] { return !held_; });
  return {nullptr, "no device is connected"};
}

void NoDeviceLinks::Hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

void NoDeviceLinks::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

WindowUnderTest::WindowUnderTest(LinkProvider& links, std::string_view buildName) {
  EnsureApplication();
  window = std::make_unique<MainWindow>(state, links, clock, buildName);
  window->show();
  QApplication::setActiveWindow(window.get());
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

WindowUnderTest::~WindowUnderTest() {
  // A run still going uses the window and the state: let it finish, pressing OK on whatever
  // it shows, before they go.
  WaitFor(
      [this] {
        for (QMessageBox* box : OpenMessageBoxes(*window)) box->button(QMessageBox::Ok)->click();
        return !window->RunInProgress();
      },
      std::chrono::seconds(30));
  if (window->RunInProgress()) std::abort();  // the window must not go while its worker runs
  window.reset();
}

}  // namespace norvane::testing
