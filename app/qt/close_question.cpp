#include "app/qt/close_question.h"

#include "app/common/window_rules.h"

namespace norvane {

QMessageBox* NewCloseQuestion(QWidget* parent, const QString& title) {
  auto* box = new QMessageBox(QMessageBox::Warning, title,
                              QString::fromLatin1(window::kCloseQuestion),
                              QMessageBox::Yes | QMessageBox::No, parent);
  box->setDefaultButton(QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  box->setAttribute(Qt::WA_DeleteOnClose);
  return box;
}

}  // namespace norvane
