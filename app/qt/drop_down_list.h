// A drop-down list (not editable) whose height, like the platform's, includes its dropped-down
// part: the open list reaches at most `fullHeight` minus the closed control's height. With the
// keyboard focus it draws the dotted focus frame around its text (app/qt/focus_frame.h).
//
// An entry wider than the list (a stable /dev/serial/by-path/... name) is shown cut in the
// middle, more of its distinguishing end kept than of its start, when closed (and cut in the
// middle in the open list when that is narrower than the entry); the
// whole entry is the tooltip of the list and of its entry in the open list. The list keeps its
// size and place.
#pragma once

#include <QComboBox>
#include <QString>

namespace norvane {

class DropDownList : public QComboBox {
 public:
  DropDownList(QWidget* parent, int fullHeight);
  void showPopup() override;

  // The selected entry as the closed list shows it.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect TextField() const;

  int fullHeight_;
};

}  // namespace norvane
