// The main window's fixed geometry, colours and font, in client-area pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QRegion>

#include "app/common/panel_layout.h"
#include "app/common/window_rules.h"

namespace norvane::layout {

inline constexpr const char* kWindowTitle = window::kWindowTitle;

// Qt sizes the client area and leaves the frame to the window manager, so the client area is
// given here: the outer size less the caption and the fixed borders.
inline constexpr int kClientWidth = window::kWindowWidth - 2 * window::kBorder;
inline constexpr int kClientHeight = window::kWindowHeight - window::kCaptionHeight -
                                     2 * window::kBorder;

// A closed drop-down list is its control's rectangle; the rest of the list's height is its
// dropped part.
inline constexpr int kClosedListHeight = window::kClosedListHeight;
inline constexpr int kListHeight = window::kListHeight;

inline QRect ClosedRect(window::ControlPlace p) {
  return QRect(p.x, p.y, p.width, p.height == kListHeight ? kClosedListHeight : p.height);
}
inline const QRect kStartButton = ClosedRect(window::kStartButton);
inline const QRect kModelList = ClosedRect(window::kModelList);
inline const QRect kPortList = ClosedRect(window::kPortList);

// What the repaint timer redraws: the date line and the logo, the elapsed time's room, the bar,
// and the row of the progress, the phase and the counters. None of it overlaps a control.
inline QRect ToQRect(panel::Area a) {
  return QRect(a.left, a.top, a.right - a.left, a.bottom - a.top);
}
inline QRegion PanelRegion() {
  QRegion region(ToQRect({panel::kDateAt.x, panel::kLogoAt.y, panel::kClientRight,
                          panel::kLogoAt.y + panel::kLogoHeight}));
  for (const panel::Area a : {panel::kElapsedRoom, panel::kBarField, panel::kProgressRoom,
                              panel::kStatusRoom, panel::kCounterRoom}) {
    region += ToQRect(a);
  }
  return region;
}

inline QColor ToQColor(panel::Colour c) { return QColor(c.red, c.green, c.blue); }
inline const QColor kSystemColour = ToQColor(panel::kSystemColour);
inline const QColor kWhite = ToQColor(panel::kBarBackground);
inline const QColor kRed = ToQColor(panel::kBarColour);
inline const QColor kText{0, 0, 0};

// The text of disabled controls: the reference platform's grey for disabled text, which keeps
// the locked model name readable (4.5:1 and more against the list's face) and still unlike the
// black of an enabled control.
inline const QColor kDisabledText{109, 109, 109};

// The window's font, DejaVu Sans Bold, at a size whose glyphs fit the panel's label blanks as the
// system font's do: the numbers at x 270 and 85 and the phase word at x 209 land inside the runs
// of blanks they are meant for. The program carries the font (app/qt/carried_fonts.h) and
// registers it before the window is made, so the layout does not depend on the machine's fonts;
// the hinting is fixed too, as the machine's font configuration would otherwise choose it.
inline constexpr char kFontFamily[] = "DejaVu Sans";
inline QFont WindowFont() {
  QFont font(QString::fromLatin1(kFontFamily));
  font.setPixelSize(11);
  font.setBold(true);
  font.setStyleHint(QFont::SansSerif);
  font.setHintingPreference(QFont::PreferVerticalHinting);
  return font;
}

}  // namespace norvane::layout
