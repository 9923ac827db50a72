#include "app/qt/drop_down_list.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "app/qt/focus_frame.h"

namespace norvane {

DropDownList::DropDownList(QWidget* parent, int fullHeight)
    : QComboBox(parent), fullHeight_(fullHeight) {
  setEditable(false);
  setMaxVisibleItems(100);  // the height below limits the open list, not a count of entries
}

void DropDownList::showPopup() {
  QComboBox::showPopup();
  // The popup is the view's top-level container. It keeps its natural height when the entries
  // fit into the rest of the list's height and scrolls beyond that.
  QWidget* popup = view()->window();
  const int limit = std::max(fullHeight_ - height(), 0);
  if (popup != window() && popup->height() > limit) popup->resize(popup->width(), limit);
}

void DropDownList::paintEvent(QPaintEvent* event) {
  QComboBox::paintEvent(event);
  if (!hasFocus()) return;
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect text =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  QPainter painter(this);
  DrawFocusFrame(painter, text);
}

}  // namespace norvane
