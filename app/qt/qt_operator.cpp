#include "app/qt/qt_operator.h"

#include "app/qt/main_window.h"

namespace norvane {

void QtOperator::EnableStart(bool enabled) {
  relay_.Run([this, enabled](const std::function<void()>& done) {
    window_.SetStartEnabled(enabled);
    done();
  });
}

void QtOperator::StopSecondsTimer() {
  // Waited for, so that no tick can add a second after the worker has set elapsedTime to 0.
  relay_.Run([this](const std::function<void()>& done) {
    window_.StopSecondsTimer();
    done();
  });
}

void QtOperator::ShowMessage(const std::string& text, const std::string& caption,
                             MessageIcon icon) {
  relay_.Run([this, text, caption, icon](std::function<void()> done) {
    window_.ShowOperatorMessage(QString::fromStdString(text), QString::fromStdString(caption),
                                icon, std::move(done));
  });
}

}  // namespace norvane
