#include "app/qt/carried_fonts.h"

#include <QFontDatabase>
#include <QString>

namespace norvane {

namespace {

struct CarriedFont {
  const char* resource;
  const char* name;
};

// The window's font (layout::WindowFont) is the bold face; message boxes and the file dialog
// use the regular one.
constexpr CarriedFont kCarriedFonts[] = {
    {":/norvane/fonts/DejaVuSans-Bold.ttf", "DejaVu Sans Bold"},
    {":/norvane/fonts/DejaVuSans.ttf", "DejaVu Sans"},
};

QStringList Register() {
  QStringList missing;
  for (const CarriedFont& font : kCarriedFonts) {
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(font.resource)) < 0) {
      missing << QStringLiteral("The font %1 could not be loaded from the program's resources "
                                "(%2); the window's texts may overlap.")
                     .arg(QString::fromLatin1(font.name), QString::fromLatin1(font.resource));
    }
  }
  return missing;
}

}  // namespace

const QStringList& LoadCarriedFonts() {
  static const QStringList missing = Register();
  return missing;
}

}  // namespace norvane
