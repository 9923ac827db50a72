// The program's only window: the Start button, the model list and the port list, the seconds
// timer (5) and the repaint timer (6), the dialog keyboard interface, and the status panel.
// Everything here runs on the GUI thread; the update worker runs on a std::thread of its own
// and reaches the window only through QtOperator.
#pragma once

#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/qt/gui_relay.h"
#include "app/qt/qt_operator.h"
#include "build_config.h"
#include "core/shared_state.h"
#include "engine/operator.h"
#include "engine/update_worker.h"
#include "frontend/run_gate.h"
#include "frontend/run_stop.h"
#include "frontend/update_context.h"
#include "link/clock.h"
#include "link/link.h"
#include "link/trace/trace_sink.h"

namespace norvane {

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // `state`, `links`, `clock` and `trace` must outlive the window and every run it starts. The
  // build name selects the default model. `namedPort` is the --port option
  // (app/qt/desktop_options.h): listed and selected, and for a USB model opened in place of the
  // USB device search. `trace`, when given, gets what crosses the links.
  MainWindow(SharedState& state, LinkProvider& links, Clock& clock,
             std::string_view buildName = build::kImageBuildName,
             std::optional<std::string> namedPort = std::nullopt,
             trace::TraceSink* trace = nullptr);
  // A run still in progress must have been released with AbandonRun first.
  ~MainWindow() override;

  // What the waits of the links given to the window may watch, so that a confirmed close ends a
  // read or write under way at once (frontend/run_stop.h).
  LinkWake StopWake() const { return stop_.WakeForLinks(); }

  // The commands of the window's controls and keys.
  void StartCommand();     // "Start Burn" (id 2): a click, Enter on the button
  void FileOpenCommand();  // id 1: Enter anywhere but on the button
  void PortChange();       // the operator picked a port-list entry
  void ModelChange();      // a model-list pick (the list is disabled after start-up)

  // From the start of a run until its worker has returned.
  bool RunInProgress() const { return gate_.Running(); }

  // Ends the program as a confirmed close does, with `exitCode`: a run in progress is recorded
  // as interrupted by `cause` (the record's word, "window closed" or the signal's name; `by`
  // says it in the record's sentence) and stopped through its link; the window goes at once
  // and the event loop ends once the worker has returned, or after window::kLeaveLimitMs. Idle, the
  // event loop ends at once. Only the first call counts.
  void Leave(const std::string& cause, const std::string& by, int exitCode);
  // Since the first Leave.
  bool Leaving() const { return leaving_; }

  // What Leave calls, before it stops the link, for a run in progress: the history keeps the run
  // as interrupted, with the panel as it stands (`message` is the record's sentence).
  using InterruptHook = std::function<void(const std::string& cause, const std::string& message)>;
  void OnInterrupt(InterruptHook hook) { interruptHook_ = std::move(hook); }

  // Gives up a run in progress when the program leaves: its waits on the window return and the
  // thread is detached. Returns whether a run was in progress; the process must then end
  // without running destructors (see program_exit.h).
  bool AbandonRun();

  // What the worker's requests do, on the GUI thread (QtOperator relays them).
  void SetStartEnabled(bool enabled);
  void StopSecondsTimer();
  // A modal box owned by the window with one OK button; `done` runs when it is closed. While
  // the file dialog or the close question is open the box waits and comes once it has closed.
  void ShowOperatorMessage(const QString& text, const QString& caption, MessageIcon icon,
                           std::function<void()> done);

  // Keeps the history of the runs that follow: the recorder stands between the worker and the
  // window.
  records::UpdateRecorder& KeepHistory(frontend::HistoryFacts facts) {
    return context_.KeepHistory(std::move(facts));
  }

  QPushButton& startButton() { return *startButton_; }
  QComboBox& modelList() { return *modelList_; }
  QComboBox& portList() { return *portList_; }
  bool secondsTimerActive() const { return secondsTimer_.isActive(); }
  const QString& chosenFile() const { return szFile_; }

 signals:
  // The worker of a run has returned; the window is idle again.
  void runEnded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void FillPortList();
  void AddNamedPort();
  void SelectFirstPort();
  void OnFileChosen(const QString& path);
  void OnWorkerEnded();
  void AskBeforeClosing();
  // The file dialog or the close question is open.
  bool DialogOpen() const;
  bool OperatorMessagesClosed() const;
  // Shows the message held back while a dialog was open, once none is.
  void ShowHeldMessage();

  SharedState& state_;
  const std::optional<std::string> namedPort_;  // --port
  // A confirmed close stops the run through it (frontend/run_stop.h).
  frontend::RunStop stop_;
  QPointer<QMessageBox> closeQuestion_;
  bool leaving_ = false;
  int exitCode_ = 0;
  InterruptHook interruptHook_;
  // A message of the run that came while a dialog was open (at most one: the worker waits).
  std::function<void()> heldMessage_;

  QPushButton* startButton_ = nullptr;
  QComboBox* modelList_ = nullptr;
  QComboBox* portList_ = nullptr;  // hComPortList
  int totalComPort_ = 0;
  int ComSelidx_ = 0;
  bool isFileChosed_ = false;
  QString szFile_;
  // The one run, and the size of a file chosen during it (held back until it has ended).
  frontend::RunGate gate_;

  QTimer secondsTimer_;  // timer 5
  QTimer repaintTimer_;  // timer 6

  GuiRelay relay_;
  QtOperator operator_;
  frontend::UpdateContext context_;  // the runs' links, clock and recorder
  std::thread worker_;
};

}  // namespace norvane
