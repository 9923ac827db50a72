// The question a window asks when it is closed while updates run: one box for the main window
// and the station window, with the texts both windows share (app/common/window_rules.h).
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace norvane {

// The close question over `parent`, not yet shown: No is the default and Escape's answer, and
// the box deletes itself once it has closed. The caller connects `finished` and opens it.
QMessageBox* NewCloseQuestion(QWidget* parent, const QString& title);

// Whether the close question `box` was answered Yes.
inline bool AnsweredYes(QMessageBox* box) {
  return box->clickedButton() == box->button(QMessageBox::Yes);
}

}  // namespace norvane
