// A drop-down list (not editable) whose height, like the platform's, includes its dropped-down
// part: the open list reaches at most `fullHeight` minus the closed control's height.
#pragma once

#include <QComboBox>

namespace norvane {

class DropDownList : public QComboBox {
 public:
  DropDownList(QWidget* parent, int fullHeight);
  void showPopup() override;

 private:
  int fullHeight_;
};

}  // namespace norvane
