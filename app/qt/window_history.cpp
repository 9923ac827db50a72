#include "app/qt/window_history.h"

#include <QMessageBox>
#include <QObject>
#include <cstdio>

#include "build_config.h"

namespace norvane {

WindowHistory::WindowHistory(MainWindow& window, std::string historyPath, trace::TraceSink* trace)
    : recorder_(window.KeepHistory({"norvane-fwupdate", records::kLinuxWindow,
                                    build::kImageBuildName, std::move(historyPath)})) {
  if (trace != nullptr) {
    recorder_.OnFinal([trace](const OperatorMessage& m) {
      trace->Note("final message: " + m.text);
    });
  }
  // A run stopped by a close or a signal is kept as interrupted, with the panel as it stood when
  // the stop was asked for.
  window.OnInterrupt([this](const std::string& cause, const std::string& message) {
    recorder_.Interrupt(cause, message);
  });
  // Once the run has ended: its final box is closed and the window is idle again. The worker
  // has returned, so the recorder is the GUI thread's to read until the next Start.
  QObject::connect(&window, &MainWindow::runEnded, &window, [this, &window] {
    if (!recorder_.Recorded() || recorder_.HistoryError().empty()) return;
    const std::string problem = recorder_.HistoryError();
    // A window that is leaving (a confirmed close, a signal) is gone already: stderr says it.
    if (window.Leaving()) {
      std::fprintf(stderr, "norvane-fwupdate: %s%s\n", kWarningStart, problem.c_str());
      return;
    }
    const QString text = QString::fromUtf8(kWarningStart) + QString::fromStdString(problem);
    // Opened, not run: the window's own loop goes on while it is shown.
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kWarningCaption), text,
                                QMessageBox::Ok, &window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  });
}

}  // namespace norvane
