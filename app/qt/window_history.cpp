#include "app/qt/window_history.h"

#include <QMessageBox>
#include <QMetaObject>

#include "build_config.h"

namespace norvane {

WindowHistory::WindowHistory(MainWindow& window, SharedState& state, std::string historyPath,
                             trace::TraceSink* trace)
    : recorder_(window.WindowOperator(), state, "norvane-fwupdate", build::kVersion,
                build::kImageBuildName, std::move(historyPath),
                [&window](const std::string& why) {
                  // From the worker, once the final box is closed: the box comes on the GUI
                  // thread and the worker does not wait for it.
                  const QString text = QString::fromUtf8(kWarningStart) +
                                       QString::fromStdString(why);
                  QMetaObject::invokeMethod(
                      &window,
                      [&window, text] {
                        // Opened, not run: the window's own loop goes on while it is shown.
                        auto* box = new QMessageBox(QMessageBox::Warning,
                                                    QString::fromUtf8(kWarningCaption), text,
                                                    QMessageBox::Ok, &window);
                        box->setAttribute(Qt::WA_DeleteOnClose);
                        box->open();
                      },
                      Qt::QueuedConnection);
                }) {
  if (trace != nullptr) {
    recorder_.OnFinal(
        [trace](const OperatorMessage& m) { trace->Note("final message: " + m.text); });
  }
  window.UseOperator(&recorder_);
}

}  // namespace norvane
