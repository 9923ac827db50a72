// The main window as the operator meets it: its start-up state, the dialog keyboard interface,
// the single worker, the file-open command, and closing the window during a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/qt/program_exit.h"
#include "app/qt/window_layout.h"
#include "core/model_catalogue.h"
#include "tests/gui/gui_fixture.h"

namespace norvane::testing {
namespace {

constexpr std::uint32_t kEmbeddedImageLength = 2'076'672;

const SeenMessage kCannotOpenUsb{"CANNOT open USB Port!!!", "ERROR", QMessageBox::Critical};

// The threads of this process; a worker is one of them from its start until it is joined.
std::size_t ThreadCount() {
  std::error_code ignored;
  const std::filesystem::directory_iterator tasks("/proc/self/task", ignored);
  return static_cast<std::size_t>(std::distance(tasks, std::filesystem::directory_iterator{}));
}

class MainWindowTest : public ::testing::Test {
 protected:
  NoDeviceLinks links;
  WindowUnderTest ui{links};
  MainWindow& window = *ui.window;

  // Ends the run in progress by pressing OK on its one message, and waits for the worker.
  void FinishRun() {
    QMessageBox* box = WaitForMessageBox(window);
    ASSERT_NE(box, nullptr);
    PressOk(*box);
    ASSERT_TRUE(WaitFor([&] { return !window.RunInProgress(); }));
  }
};

TEST_F(MainWindowTest, StartsWithTheShippedModelLockedAndUsbSelected) {
  EXPECT_EQ(window.windowTitle().toStdString(), "Norvane PLC Firmware Update Program");
  EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window must not be resizable";
  EXPECT_EQ(window.size(), QSize(layout::kClientWidth, layout::kClientHeight));
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_EQ(QFontInfo(window.font()).family().toStdString(), layout::kFontFamily)
      << "the panel's layout is made for this font, which the program carries in its resources";

  EXPECT_EQ(window.startButton().text().toStdString(), "Start Burn");
  EXPECT_EQ(window.startButton().geometry(), QRect(10, 60, 100, 30));
  EXPECT_TRUE(window.startButton().isEnabled());
  EXPECT_EQ(window.modelList().pos(), QPoint(10, 20));
  EXPECT_EQ(window.modelList().width(), 120);
  EXPECT_EQ(window.portList().pos(), QPoint(160, 20));
  EXPECT_EQ(window.portList().width(), 100);

  std::vector<std::string> models;
  for (int i = 0; i < window.modelList().count(); ++i) {
    models.push_back(window.modelList().itemText(i).toStdString());
  }
  EXPECT_EQ(models, SortedModelNames());
  EXPECT_EQ(window.modelList().currentText().toStdString(), "BT600");
  EXPECT_FALSE(window.modelList().isEnabled());
  EXPECT_EQ(ui.state.selectedPLC, "BT600");
  EXPECT_EQ(ui.state.selectedPLCIdx, 17);
  EXPECT_EQ(ui.state.selectedPLCID, 0x3010);

  ASSERT_EQ(window.portList().count(), 1);
  EXPECT_EQ(window.portList().currentText().toStdString(), "USB");
  EXPECT_EQ(ui.state.selectedComPort.Get(), "USB");

  EXPECT_FALSE(window.secondsTimerActive());
  EXPECT_FALSE(window.RunInProgress());
  EXPECT_EQ(QApplication::focusWidget(), &window) << "no control has the focus at first";
}

TEST_F(MainWindowTest, RepaintsOnItsOwnTimerWithoutAnyChange) {
  int paints = 0;
  struct PaintCounter : QObject {
    int* paints;
    explicit PaintCounter(int* p) : paints(p) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*paints;
      return false;
    }
  } counter(&paints);
  window.installEventFilter(&counter);
  EXPECT_TRUE(WaitFor([&] { return paints >= 5; }, std::chrono::seconds(5)));
  window.removeEventFilter(&counter);
}

TEST_F(MainWindowTest, TabAndShiftTabSkipTheDisabledModelList) {
  const struct {
    Qt::KeyboardModifiers modifiers;
    QWidget* focus;
  } steps[] = {
      {Qt::NoModifier, &window.startButton()},    {Qt::NoModifier, &window.portList()},
      {Qt::NoModifier, &window.startButton()},    {Qt::ShiftModifier, &window.portList()},
      {Qt::ShiftModifier, &window.startButton()},
  };
  for (const auto& step : steps) {
    PressKey(window, Qt::Key_Tab, step.modifiers);
    EXPECT_EQ(QApplication::focusWidget(), step.focus);
  }
}

TEST_F(MainWindowTest, EnterOnTheButtonRunsAnUpdateLikeAClick) {
  // Each route through a whole run: it starts exactly one, and the next run starts from the
  // elapsed time 0 that the previous end left.
  enum class Route { EnterOnTheButton, Click };
  for (const Route route : {Route::EnterOnTheButton, Route::Click}) {
    SCOPED_TRACE(static_cast<int>(route));
    switch (route) {
      case Route::EnterOnTheButton:
        window.startButton().setFocus();
        PressKey(window, Qt::Key_Return);
        break;
      case Route::Click: window.startButton().click(); break;
    }
    QMessageBox* box = WaitForMessageBox(window);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Seen(*box), kCannotOpenUsb);
    EXPECT_FALSE(window.secondsTimerActive()) << "a failure stops the seconds before its box";
    EXPECT_FALSE(window.startButton().isEnabled()) << "the button stays off until OK";
    EXPECT_EQ(OpenFileDialog(window), nullptr);
    PressOk(*box);
    ASSERT_TRUE(WaitFor([&] { return !window.RunInProgress(); }));
    EXPECT_TRUE(window.startButton().isEnabled());
    EXPECT_EQ(Get(ui.state.elapsedTime), 0);
  }
  EXPECT_EQ(links.opens(), 2);
}

// A key that arrives at the window while a box of the run is open (the platform delivers it to
// the window below before the box has the keyboard, or after the box's own key closed it) is
// none of the window's commands: Enter opens no file dialog and starts nothing, Escape nothing;
// the box stays until its own OK.
TEST_F(MainWindowTest, KeysThatReachTheWindowBelowAnOpenBoxAreNotItsCommands) {
  window.startButton().click();
  QMessageBox* box = WaitForMessageBox(window);
  ASSERT_NE(box, nullptr);
  for (QWidget* target : {static_cast<QWidget*>(&window), static_cast<QWidget*>(&window.portList()),
                          static_cast<QWidget*>(&window.startButton())}) {
    SCOPED_TRACE(target->metaObject()->className());
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(target, key);
      EXPECT_EQ(OpenFileDialog(window), nullptr);
      EXPECT_EQ(OpenMessageBoxes(window), QList<QMessageBox*>{box});
    }
  }
  PressOk(*box);
  ASSERT_TRUE(WaitFor([&] { return !window.RunInProgress(); }));
  EXPECT_EQ(links.opens(), 1);
}

// Escape means "back out": pressed by reflex it must not start an update, wherever the focus is.
TEST_F(MainWindowTest, EscapeWhileIdleDoesNothing) {
  QWidget* const focuses[] = {&window, &window.startButton(), &window.portList()};
  for (QWidget* focus : focuses) {
    SCOPED_TRACE(focus->metaObject()->className());
    focus->setFocus();
    PressKey(window, Qt::Key_Escape);
    // The Start command is synchronous: a run would be in progress by now.
    EXPECT_FALSE(window.RunInProgress());
    EXPECT_FALSE(window.secondsTimerActive());
    EXPECT_TRUE(OpenMessageBoxes(window).isEmpty());
    EXPECT_EQ(OpenFileDialog(window), nullptr);
  }
  EXPECT_EQ(links.opens(), 0);
  EXPECT_TRUE(window.isVisible());
}

// A close during a run asks first. No (the default) goes on with the run; Yes stops it and the
// window goes, while the worker's own box is closed so that it can run out.
TEST_F(MainWindowTest, AClosingDuringARunAsksAndOnlyYesStopsIt) {
  window.startButton().click();
  QMessageBox* final = WaitForMessageBox(window);  // the worker waits in its box
  ASSERT_NE(final, nullptr);
  const auto question = [&]() -> QMessageBox* {
    for (QMessageBox* box : OpenMessageBoxes(window)) {
      if (box != final) return box;
    }
    return nullptr;
  };

  window.close();
  ASSERT_TRUE(WaitFor([&] { return question() != nullptr; }));
  QMessageBox* asked = question();
  EXPECT_EQ(asked->text().toStdString(),
            "An update is running. Closing now leaves the PLC without working firmware until "
            "the update is run again. Close anyway?");
  EXPECT_EQ(asked->standardButtons(), QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(asked->defaultButton(), asked->button(QMessageBox::No));
  EXPECT_EQ(asked->escapeButton(), asked->button(QMessageBox::No));
  asked->button(QMessageBox::No)->click();
  ASSERT_TRUE(WaitFor([&] { return question() == nullptr; }));
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.RunInProgress());
  EXPECT_FALSE(window.Leaving());

  window.close();
  ASSERT_TRUE(WaitFor([&] { return question() != nullptr; }));
  question()->button(QMessageBox::Yes)->click();
  EXPECT_TRUE(window.Leaving());
  EXPECT_FALSE(window.isVisible()) << "the window goes at once";
  ASSERT_TRUE(WaitFor([&] { return !window.RunInProgress(); })) << "the run did not run out";
  EXPECT_TRUE(OpenMessageBoxes(window).isEmpty());
}

TEST_F(MainWindowTest, NoRouteStartsASecondWorkerDuringARun) {
  links.Hold();  // the run stays in its link open, with no message box
  window.startButton().setFocus();
  window.startButton().click();
  // Counted once the run's worker has started, so that a thread the runtime starts along with
  // the first one (the thread sanitizer's) is in the count too.
  const std::size_t threadsDuringTheRun = ThreadCount();
  // Before the worker has disabled the button: a second click, Enter on the button, Escape.
  window.startButton().click();
  PressKey(window, Qt::Key_Return);
  PressKey(window, Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return !window.startButton().isEnabled(); }));
  // With the button disabled the focus has moved on; Escape starts nothing either.
  PressKey(window, Qt::Key_Escape);
  ASSERT_TRUE(WaitFor([&] { return Get(ui.state.elapsedTime) >= 1; }))
      << "the seconds count while the run is in progress";
  EXPECT_TRUE(window.secondsTimerActive());

  links.Release();
  QMessageBox* box = WaitForMessageBox(window);
  ASSERT_NE(box, nullptr) << "exactly one message box";
  EXPECT_EQ(Seen(*box), kCannotOpenUsb);
  PressOk(*box);
  ASSERT_TRUE(WaitFor([&] { return !window.RunInProgress(); }));
  // A second worker, had one started, would still be running: waiting for the OK of its own box
  // at the latest.
  EXPECT_TRUE(WaitFor([&] { return ThreadCount() + 1 == threadsDuringTheRun; }))
      << "every worker has ended";
  EXPECT_TRUE(OpenMessageBoxes(window).isEmpty());
  EXPECT_EQ(links.opens(), 1);
}

TEST_F(MainWindowTest, EnterAwayFromTheButtonOpensTheFileDialogWhichNoUpdateUses) {
  QTemporaryFile chosen(QDir::tempPath() + "/norvane-XXXXXX.bin");
  ASSERT_TRUE(chosen.open());
  ASSERT_EQ(chosen.write(QByteArray(1234, 'x')), 1234);
  chosen.close();

  // Right after start the window itself has the focus.
  PressKey(window, Qt::Key_Return);
  QFileDialog* dialog = OpenFileDialog(window);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->nameFilters(), (QStringList{"Binary File (*.bin)", "All (*.*)"}));
  EXPECT_EQ(dialog->selectedNameFilter().toStdString(), "Binary File (*.bin)");
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  dialog->reject();
  ASSERT_TRUE(WaitFor([&] { return OpenFileDialog(window) == nullptr; }));
  EXPECT_TRUE(window.chosenFile().isEmpty());
  EXPECT_EQ(ui.state.fileLength.load(), 0u) << "a cancelled dialog changes nothing";

  // Enter on the port list: choose the file. Its size is kept, and the path is shown nowhere.
  window.portList().setFocus();
  PressKey(window, Qt::Key_Return);
  dialog = OpenFileDialog(window);
  ASSERT_NE(dialog, nullptr);
  Choose(*dialog, chosen.fileName());
  EXPECT_EQ(ui.state.fileLength.load(), 1234u);
  EXPECT_EQ(window.chosenFile(), chosen.fileName());

  // A cancelled dialog later puts the chosen path back.
  PressKey(window, Qt::Key_Return);
  dialog = OpenFileDialog(window);
  ASSERT_NE(dialog, nullptr);
  dialog->reject();
  EXPECT_EQ(window.chosenFile(), chosen.fileName());

  // The next run loads the embedded image all the same.
  window.startButton().click();
  QMessageBox* box = WaitForMessageBox(window);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ui.state.fileLength.load(), kEmbeddedImageLength);
  PressOk(*box);
  ASSERT_TRUE(WaitFor([&] { return !window.RunInProgress(); }));
}

TEST_F(MainWindowTest, AFileChosenDuringARunLeavesTheRunsLengthAlone) {
  QTemporaryFile chosen(QDir::tempPath() + "/norvane-XXXXXX.bin");
  ASSERT_TRUE(chosen.open());
  ASSERT_EQ(chosen.write(QByteArray(77, 'x')), 77);
  chosen.close();

  links.Hold();
  window.startButton().click();
  ASSERT_TRUE(WaitFor([&] { return !window.startButton().isEnabled(); }));
  ASSERT_EQ(ui.state.fileLength.load(), kEmbeddedImageLength);

  PressKey(window, Qt::Key_Return);  // the focus left the disabled button
  QFileDialog* dialog = OpenFileDialog(window);
  ASSERT_NE(dialog, nullptr);
  Choose(*dialog, chosen.fileName());
  EXPECT_EQ(ui.state.fileLength.load(), kEmbeddedImageLength);

  links.Release();
  FinishRun();
  EXPECT_EQ(ui.state.fileLength.load(), 77u) << "the choice takes effect once the run has ended";
}

// A confirmed close ends the program: once the stopped run has run out (the worker waited in its
// box), the event loop ends with no run in progress; a run that does not run out (the worker
// blocked in its link open) is left after the bound, and the process ends at once with the
// event loop's 0, without a crash or a hang.
TEST(ProgramExit, AConfirmedCloseDuringARunEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool boxOpen : {true, false}) {
    EXPECT_EXIT(
        {
          NoDeviceLinks links;
          if (!boxOpen) links.Hold();
          EnsureApplication();
          SharedState state;
          NoWaitClock clock;
          MainWindow window(state, links, clock);
          window.show();
          window.startButton().click();
          QTimer poll;
          bool closed = false;
          QObject::connect(&poll, &QTimer::timeout, [&] {
            const bool ready = boxOpen ? !OpenMessageBoxes(window).isEmpty() : links.opens() > 0;
            if (ready && !closed) {
              closed = true;
              window.close();
            }
            for (QMessageBox* box : OpenMessageBoxes(window)) {
              if (box->button(QMessageBox::Yes) != nullptr) box->button(QMessageBox::Yes)->click();
            }
          });
          poll.start(20);
          const int rc = LeaveProgram(window, QCoreApplication::exec());
          std::exit(rc == 0 ? 3 : 4);  // only reached when no run was in progress
        },
        ::testing::ExitedWithCode(boxOpen ? 3 : 0), "")
        << (boxOpen ? "with the message box open" : "with the worker in its link open");
  }
}

}  // namespace
}  // namespace norvane::testing
