#include "app/qt/drop_down_list.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "app/qt/focus_frame.h"

namespace norvane {

namespace {

// `text` cut in the middle to `width`, the end kept before the start: of a stable port name
// (/dev/serial/by-path/...-usb-0:2.4:1.0-port0) the end tells one port from the next, while
// the start is the same for all. At most a quarter of the width goes to the start.
QString ElideKeepingTheEnd(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  const QString ellipsis(QChar(0x2026));
  const int room = width - metrics.horizontalAdvance(ellipsis);
  qsizetype head = 0;
  while (head < text.size() && metrics.horizontalAdvance(text.left(head + 1)) <= room / 4) {
    ++head;
  }
  const int tailRoom = room - metrics.horizontalAdvance(text.left(head));
  qsizetype tail = 0;
  while (tail < text.size() - head && metrics.horizontalAdvance(text.right(tail + 1)) <= tailRoom) {
    ++tail;
  }
  return text.left(head) + ellipsis + text.right(tail);
}

}  // namespace

DropDownList::DropDownList(QWidget* parent, int fullHeight)
    : QComboBox(parent), fullHeight_(fullHeight) {
  setEditable(false);
  setMaxVisibleItems(100);  // the height below limits the open list, not a count of entries
  view()->setTextElideMode(Qt::ElideMiddle);
  // The whole entry as the tooltip: of the list for its selection, of each entry in the open
  // list for itself.
  connect(this, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { setToolTip(text); });
  connect(model(), &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row) {
              setItemData(row, itemText(row), Qt::ToolTipRole);
            }
          });
}

void DropDownList::showPopup() {
  QComboBox::showPopup();
  // The popup is the view's top-level container. It keeps its natural height when the entries
  // fit into the rest of the list's height and scrolls beyond that.
  QWidget* popup = view()->window();
  const int limit = std::max(fullHeight_ - height(), 0);
  if (popup != window() && popup->height() > limit) popup->resize(popup->width(), limit);
}

QRect DropDownList::TextField() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
}

QString DropDownList::ShownText() const {
  return ElideKeepingTheEnd(currentText(), fontMetrics(), TextField().width());
}

void DropDownList::paintEvent(QPaintEvent*) {
  // As QComboBox paints itself, with the selected entry elided to the text field.
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  option.currentText = ShownText();
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  if (hasFocus()) DrawFocusFrame(painter, TextField());
}

}  // namespace norvane
