#include "app/qt/focus_frame.h"

#include "app/qt/window_layout.h"

namespace norvane {

void DrawFocusFrame(QPainter& painter, const QRect& frame) {
  if (frame.width() < 2 || frame.height() < 2) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(layout::kText);
  // Every other pixel, counted along the edges, so that the dots meet evenly at the corners.
  const int left = frame.left(), top = frame.top(), right = frame.right(), bottom = frame.bottom();
  for (int x = left; x <= right; x += 2) {
    painter.drawPoint(x, top);
    painter.drawPoint(x, bottom);
  }
  for (int y = top; y <= bottom; y += 2) {
    painter.drawPoint(left, y);
    painter.drawPoint(right, y);
  }
  painter.restore();
}

void FocusFramedButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  DrawFocusFrame(painter, rect().adjusted(kButtonFocusInset, kButtonFocusInset, -kButtonFocusInset,
                                          -kButtonFocusInset));
}

}  // namespace norvane
