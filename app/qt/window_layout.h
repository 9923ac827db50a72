// The main window's fixed geometry, colours and font, in client-area pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

namespace norvane::layout {

inline constexpr char kWindowTitle[] = "Norvane PLC Firmware Update Program";

// The outer size is 544 x 205 with a 19-pixel caption and 3-pixel fixed borders; Qt sizes the
// client area and leaves the frame to the window manager, so the client area is given here.
inline constexpr int kClientWidth = 544 - 2 * 3;
inline constexpr int kClientHeight = 205 - 19 - 2 * 3;

// Height of a closed drop-down list; the rest of the list's 200 pixels is its dropped part.
inline constexpr int kClosedListHeight = 24;
inline constexpr int kListHeight = 200;

inline const QRect kStartButton{10, 60, 100, 30};
inline const QRect kModelList{10, 20, 120, kClosedListHeight};
inline const QRect kPortList{160, 20, 100, kClosedListHeight};

// The scroll-bar system colour of the classic desktop: the window background and the fields.
inline const QColor kSystemColour{0xC8, 0xC8, 0xC8};
inline const QColor kWhite{255, 255, 255};
inline const QColor kRed{255, 0, 0};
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
