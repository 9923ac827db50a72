// The fonts the window is laid out for, carried in the program's resources (resources/fonts,
// DejaVu Sans and DejaVu Sans Bold under their licence in resources/fonts/LICENSE), so that the
// window does not depend on the fonts a machine has installed.
#pragma once

#include <QStringList>

namespace norvane {

// Registers the carried fonts with the application's font database; the first call does the
// work, later calls return its result. Needs the QApplication. Returns one sentence for each
// font that could not be registered (empty when every one is there).
const QStringList& LoadCarriedFonts();

}  // namespace norvane
