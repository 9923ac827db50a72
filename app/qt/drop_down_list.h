// A drop-down list (not editable) whose height, like the platform's, includes its dropped-down
// part: the open list reaches at most `fullHeight` minus the closed control's height. With the
// keyboard focus it draws the dotted focus frame around its text (app/qt/focus_frame.h).
#pragma once

#include <QComboBox>

namespace norvane {

class DropDownList : public QComboBox {
 public:
  DropDownList(QWidget* parent, int fullHeight);
  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int fullHeight_;
};

}  // namespace norvane
