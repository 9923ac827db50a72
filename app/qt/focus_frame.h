// The keyboard focus made visible: the control that has the focus draws a dotted frame inside
// its edge, one pixel on and one off, as the reference platform's focus rectangle looks. The
// operator sees whether Enter would start a burn (the frame on "Start Burn") or open the file
// dialog (the frame elsewhere, or on no control at all).
#pragma once

#include <QPainter>
#include <QPushButton>
#include <QRect>

namespace norvane {

// Draws the dotted frame along the inside of `frame` (its edge pixels included).
void DrawFocusFrame(QPainter& painter, const QRect& frame);

// How far inside a push button's edge its focus frame runs.
inline constexpr int kButtonFocusInset = 3;

// A push button that shows its keyboard focus with the dotted frame.
class FocusFramedButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace norvane
