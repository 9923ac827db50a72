#include "app/qt/window_history.h"

#include <QMessageBox>
#include <QObject>

#include "build_config.h"

namespace norvane {

WindowHistory::WindowHistory(MainWindow& window, SharedState& state, std::string historyPath,
                             trace::TraceSink* trace)
    : recorder_(window.WindowOperator(), state, "norvane-fwupdate", records::kLinuxWindow,
                build::kVersion, build::kImageBuildName, std::move(historyPath)) {
  if (trace != nullptr) {
    recorder_.OnFinal(
        [trace](const OperatorMessage& m) { trace->Note("final message: " + m.text); });
  }
  window.UseOperator(&recorder_);
  // Once the run has ended: its final box is closed and the window is idle again. The worker
  // has returned, so the recorder is the GUI thread's to read until the next Start.
  QObject::connect(&window, &MainWindow::runEnded, &window, [this, &window] {
    if (!recorder_.Recorded() || recorder_.HistoryError().empty()) return;
    const QString text =
        QString::fromUtf8(kWarningStart) + QString::fromStdString(recorder_.HistoryError());
    // Opened, not run: the window's own loop goes on while it is shown.
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kWarningCaption), text,
                                QMessageBox::Ok, &window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  });
}

}  // namespace norvane
