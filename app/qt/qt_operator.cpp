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

void QtOperator::ShowMessage(const OperatorMessage& message) {
  relay_.Run([this, message](std::function<void()> done) {
    window_.ShowOperatorMessage(QString::fromStdString(message.text),
                                QString::fromStdString(message.caption), message.icon,
                                std::move(done));
  });
}

}  // namespace norvane
