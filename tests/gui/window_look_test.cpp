// What the operator must be able to see in the window, checked on the grabbed pixels: which
// control has the keyboard focus, the locked model name, and the same layout whatever fonts
// the machine has installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <string>

#include "app/qt/window_layout.h"
#include "tests/gui/gui_fixture.h"

namespace norvane::testing {
namespace {

bool Dark(QRgb pixel) { return qGray(pixel) < 100; }

// The longest run of dots (dark, light, dark, ...) along a row or a column of `area`.
int LongestDotRun(const QImage& image, const QRect& area, bool alongRows, int line) {
  const int first = alongRows ? area.left() : area.top();
  const int last = alongRows ? area.right() : area.bottom();
  auto at = [&](int i) { return alongRows ? image.pixel(i, line) : image.pixel(line, i); };
  int best = 0;
  for (int start = first; start <= last; ++start) {
    int dots = 0;
    for (int i = start; i <= last && Dark(at(i)) && (i + 1 > last || !Dark(at(i + 1))); i += 2) {
      ++dots;
    }
    best = std::max(best, dots);
  }
  return best;
}

// A dotted frame inside `control`: two rows with a long run of dots, and two columns.
struct DottedLines {
  int rows = 0, columns = 0;
  bool operator==(const DottedLines&) const = default;
};
void PrintTo(const DottedLines& lines, std::ostream* out) {
  *out << lines.rows << " dotted rows, " << lines.columns << " dotted columns";
}
DottedLines DottedLinesIn(const QImage& image, const QRect& control) {
  DottedLines lines;
  for (int y = control.top(); y <= control.bottom(); ++y) {
    if (LongestDotRun(image, control, true, y) >= 20) ++lines.rows;
  }
  for (int x = control.left(); x <= control.right(); ++x) {
    if (LongestDotRun(image, control, false, x) >= 6) ++lines.columns;
  }
  return lines;
}

// WCAG 2 relative luminance and contrast ratio.
double Luminance(QRgb pixel) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
         0.0722 * channel(qBlue(pixel));
}
double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text of a closed drop-down list: its darkest pixel, and the list's face (the commonest
// colour) around it. The area keeps clear of the list's border and of its arrow.
struct ListText {
  QRgb ink = 0, face = 0;
};
ListText TextOf(const QImage& shown, const QRect& list) {
  const QRect area(list.left() + 3, list.top() + 3, list.width() * 2 / 3, list.height() - 6);
  QHash<QRgb, int> counts;
  ListText text{qRgb(255, 255, 255), 0};
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = shown.pixel(x, y);
      ++counts[pixel];
      if (qGray(pixel) < qGray(text.ink)) text.ink = pixel;
    }
  }
  int most = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) {
      most = it.value();
      text.face = it.key();
    }
  }
  return text;
}

std::string Rgb(QRgb pixel) {
  return "(" + std::to_string(qRed(pixel)) + ", " + std::to_string(qGreen(pixel)) + ", " +
         std::to_string(qBlue(pixel)) + ")";
}

class WindowLookTest : public ::testing::Test {
 protected:
  NoDeviceLinks links;
  WindowUnderTest ui{links};
  MainWindow& window = *ui.window;
};

TEST_F(WindowLookTest, TheFocusedControlAloneShowsADottedFrame) {
  const QRect button = window.startButton().geometry();
  const QRect ports = window.portList().geometry();
  const DottedLines none{}, frame{2, 2};
  // Right after start the window itself has the focus (Enter opens the file dialog); Tab moves
  // it to the button (Enter starts a burn), then to the port list.
  const struct {
    const char* focus;
    DottedLines onButton, onPorts;
  } steps[] = {{"the window", none, none},
               {"Start Burn", frame, none},
               {"the port list", none, frame}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string("focus on ") + step.focus);
    if (&step != &steps[0]) PressKey(window, Qt::Key_Tab);
    const QImage shown = Grab(window);
    const DottedLines onButton = DottedLinesIn(shown, button);
    const DottedLines onPorts = DottedLinesIn(shown, ports);
    EXPECT_EQ(onButton.rows > 0, step.onButton.rows > 0) << ::testing::PrintToString(onButton);
    EXPECT_EQ(onPorts.rows > 0, step.onPorts.rows > 0) << ::testing::PrintToString(onPorts);
    if (step.onButton.rows > 0) {
      EXPECT_GE(onButton.rows, 2) << "top and bottom of the frame";
      EXPECT_GE(onButton.columns, 2) << "left and right of the frame";
      // Inside the button's edge: the frame does not touch the outermost pixels.
      EXPECT_LT(LongestDotRun(shown, button, true, button.top()), 5);
    }
    if (step.onPorts.rows > 0) {
      EXPECT_GE(onPorts.rows, 2);
      EXPECT_GE(onPorts.columns, 2);
    }
  }
  EXPECT_EQ(QApplication::focusWidget(), &window.portList());
}

TEST_F(WindowLookTest, TheLockedModelNameIsReadableAndStillLooksDisabled) {
  ASSERT_FALSE(window.modelList().isEnabled());
  ASSERT_EQ(window.modelList().currentText().toStdString(), "BT600");
  const QRect list = window.modelList().geometry();
  const ListText locked = TextOf(Grab(window), list);
  EXPECT_GE(Contrast(locked.ink, locked.face), 4.5)
      << "text " << Rgb(locked.ink) << " on " << Rgb(locked.face);

  // Unlike an enabled list, whose text is black: the locked one is plainly greyed.
  window.modelList().setEnabled(true);
  const ListText enabled = TextOf(Grab(window), list);
  window.modelList().setEnabled(false);
  EXPECT_LT(qGray(enabled.ink) + 40, qGray(locked.ink))
      << "enabled " << Rgb(enabled.ink) << ", locked " << Rgb(locked.ink);
}

// The window drawn by norvane-window-probe in a process whose font configuration lists no font
// at all is the window drawn with the machine's fonts, pixel for pixel; its message text is
// still drawn in a real font.
TEST(WindowFonts, WithNoFontInstalledTheWindowIsLaidOutTheSame) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkpath("fonts"));
  QFile config(dir.filePath("fonts.conf"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(QStringLiteral("<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                   .arg(dir.filePath("fonts"), dir.filePath("cache"))
                   .toUtf8());
  config.close();

  struct Drawn {
    QImage window, box;
    QString printed;
  };
  auto draw = [&](const QString& name, bool withoutFonts) {
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (withoutFonts) environment.insert("FONTCONFIG_FILE", config.fileName());
    probe.setProcessEnvironment(environment);
    const QString windowFile = dir.filePath(name + "-window.png");
    const QString boxFile = dir.filePath(name + "-box.png");
    probe.start(QStringLiteral(NORVANE_WINDOW_PROBE), {windowFile, boxFile});
    Drawn drawn;
    if (!probe.waitForFinished(30000)) {
      probe.kill();
      probe.waitForFinished(5000);
      ADD_FAILURE() << "the probe did not finish";
      return drawn;
    }
    drawn.printed = QString::fromLocal8Bit(probe.readAllStandardOutput());
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    drawn.window = QImage(windowFile).convertToFormat(QImage::Format_RGB32);
    drawn.box = QImage(boxFile).convertToFormat(QImage::Format_RGB32);
    return drawn;
  };
  const Drawn usual = draw("usual", false);
  const Drawn bare = draw("bare", true);
  ASSERT_FALSE(usual.window.isNull());
  ASSERT_FALSE(bare.window.isNull());
  ASSERT_EQ(bare.window.size(), usual.window.size());
  int off = 0;
  QPoint first(-1, -1);
  for (int y = 0; y < usual.window.height(); ++y) {
    for (int x = 0; x < usual.window.width(); ++x) {
      if (usual.window.pixel(x, y) != bare.window.pixel(x, y) && off++ == 0) first = {x, y};
    }
  }
  EXPECT_EQ(off, 0) << "pixels differ, the first at (" << first.x() << ", " << first.y() << ")";

  // The window's font in both; the messages too fall back to the carried font when the machine
  // has none.
  const QString family = QString::fromLatin1(layout::kFontFamily);
  EXPECT_TRUE(usual.printed.startsWith("window font: " + family + "\n"))
      << usual.printed.toStdString();
  EXPECT_EQ(bare.printed.toStdString(),
            QStringLiteral("window font: %1\nmessage font: %1\n").arg(family).toStdString());
  // The message box of the bare run has its text: dark glyph pixels right of the icon.
  ASSERT_FALSE(bare.box.isNull());
  int ink = 0;
  for (int y = 0; y < bare.box.height() / 2; ++y) {
    for (int x = bare.box.width() / 6; x < bare.box.width(); ++x) ink += Dark(bare.box.pixel(x, y));
  }
  EXPECT_GT(ink, 200) << "the message text is missing";
}

}  // namespace
}  // namespace norvane::testing
