// The status panel checked on the grabbed window at the pixels that matter: the bar's red and
// white, each field's fill, and its texts in the window's font at their top-left corners.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <string>
#include <utility>
#include <vector>

#include "app/qt/window_layout.h"
#include "tests/gui/gui_fixture.h"

namespace norvane::testing {
namespace {

// The field rectangles are in window coordinates. PixelsOff fills each one completely before
// comparing, so a rectangle may hold only the texts that its test lists; any other drawing inside
// it counts as a difference.
const QRect kElapsedField(160, 70, 175, 20);
const QRect kProgressField(10, 140, 120, 20);
const QRect kStatusField(160, 140, 140, 20);
// Up to x 540; the client area ends at x 538.
const QRect kCounterField(320, 140, 220, 20);
const QRect kDateArea(300, 25, 135, 20);  // right of it begins the logo

struct Text {
  QPoint topLeft;
  QString text;
};

// The field as it must look: the system colour with the texts in black glyphs at their
// top-left corners. Returns the number of pixels of `field` in which `shown` differs.
int PixelsOff(const QImage& shown, const QRect& field, const std::vector<Text>& texts,
              bool filled = true, std::string* where = nullptr) {
  // Starting from a copy of the grab makes every pixel that is not repainted equal to itself. With
  // `filled` false, only pixels touched by the glyphs can therefore differ, and leftovers
  // elsewhere in the field go unnoticed.
  QImage expected = shown.copy();
  {
    // The inner scope ends the painter before `expected` is read, so the painting is complete by
    // then.
    QPainter p(&expected);
    if (filled) p.fillRect(field, layout::kSystemColour);
    p.setFont(layout::WindowFont());
    p.setPen(layout::kText);
    // drawText takes the baseline, not the top edge, so the ascent is added: with an ascent of 12,
    // a text at y 140 gets its baseline at y 152.
    const int ascent = QFontMetrics(layout::WindowFont()).ascent();
    for (const Text& t : texts) p.drawText(t.topLeft + QPoint(0, ascent), t.text);
  }
  // Clipping keeps pixel() within the image. Parts of a field beyond the grab are not checked, and
  // a field wholly outside it would give 0.
  const QRect inside = field.intersected(shown.rect());
  int off = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (shown.pixel(x, y) != expected.pixel(x, y)) {
        // The old value of `off` is 0 only at the first difference, so `where` names the topmost
        // one, leftmost in its row. Without a difference it is left untouched, which lets a test
        // reuse one string for several fields.
        if (off++ == 0 && where != nullptr) {
          *where = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
      }
    }
  }
  return off;
}

// The smallest rectangle holding the dark (text) pixels of `area`.
QRect Ink(const QImage& image, const QRect& field) {
  const QRect area = field.intersected(image.rect());
  // A null rectangle united with a pixel becomes that pixel, so no special first case is needed.
  // Without dark pixels the result stays null, with left and top 0.
  QRect ink;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      // The threshold leaves out the pale pixels of smoothed glyph edges.
      if (qGray(image.pixel(x, y)) < 100) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

class StatusPanelTest : public ::testing::Test {
 protected:
  // Members are built in this order: the window needs the links, and the reference needs the
  // window.
  NoDeviceLinks links;
  WindowUnderTest ui{links};
  MainWindow& window = *ui.window;
};

TEST_F(StatusPanelTest, BarIsRedUpToTenPlusProgressTimes510Over100OnWhite) {
  const struct {
    // The division drops the fraction: progress 1 gives 10 + 510 / 100 = 15, and 33 gives 10 +
    // 16830 / 100 = 178.
    int progress;
    int rightEdge;  // exclusive
  } cases[] = {{0, 10}, {1, 15}, {33, 178}, {50, 265}, {100, 520}};
  const QRgb red = layout::kRed.rgb(), white = layout::kWhite.rgb(),
             background = layout::kSystemColour.rgb();
  for (const auto& c : cases) {
    SCOPED_TRACE("progress " + std::to_string(c.progress));
    Set(ui.state.progress, c.progress);
    const QImage shown = Grab(window);
    // The bar covers rows 105 to 124 and columns 10 to 519. Its first, middle and last rows are
    // read in full, and the pixels just outside on each side must be background.
    for (const int y : {105, 115, 124}) {
      for (int x = 10; x < 520; ++x) {
        // ASSERT stops at the first wrong pixel instead of reporting hundreds of them.
        ASSERT_EQ(shown.pixel(x, y), x < c.rightEdge ? red : white)
            << "at (" << x << ", " << y << ")";
      }
      EXPECT_EQ(shown.pixel(9, y), background);
      EXPECT_EQ(shown.pixel(520, y), background);
    }
    for (const int x : {10, 300, 519}) {
      EXPECT_EQ(shown.pixel(x, 104), background);
      EXPECT_EQ(shown.pixel(x, 125), background);
    }
    std::string where;
    EXPECT_EQ(PixelsOff(shown, kProgressField,
                        {{{10, 140}, "Progress:            %"},
                         {{85, 140}, QString::asprintf("%3d", c.progress)}},
                        true, &where),
              0)
        << where;
  }
}

TEST_F(StatusPanelTest, IdlePanelShowsZerosIdleTheDateAndTheLogo) {
  // Nothing has been set yet, so this is the state of a fresh window.
  const QImage shown = Grab(window);
  std::string where;
  EXPECT_EQ(PixelsOff(shown, kElapsedField,
                      {{{160, 70}, "Elapsed Time:              sec"}, {{270, 70}, "  0"}}, true,
                      &where),
            0)
      << where;
  EXPECT_EQ(PixelsOff(shown, kStatusField, {{{160, 140}, "Status: "}, {{209, 140}, "Idle"}}, true,
                      &where),
            0)
      << where;
  EXPECT_EQ(PixelsOff(shown, kCounterField, {{{320, 140}, "# of Error/Total Error: 0/0"}}, true,
                      &where),
            0)
      << where;
  EXPECT_EQ(PixelsOff(shown, kDateArea, {{{300, 25}, "Date: 2023/03/28"}}, true, &where), 0)
      << where;

  // Text positions are the texts' top-left corners: the ink starts right there.
  const QRect date = Ink(shown, kDateArea);
  EXPECT_LE(date.left() - 300, 1);
  // This also catches a missing text: the null rectangle has top 0, which would pass the two upper
  // limits around it.
  EXPECT_GE(date.top(), 25);
  EXPECT_LE(date.top() - 25, 4);
  const QRect counter = Ink(shown, kCounterField);
  EXPECT_LE(counter.left() - 320, 1);
  EXPECT_GE(counter.top(), 140);

  // The logo: 87 x 28 at (435, 15), the navy field of our artwork, the background around it.
  const QRgb background = layout::kSystemColour.rgb();
  // The logo covers x 435 to 521 and y 15 to 42. These points lie one pixel inside its corners,
  // and the points of the next loop lie just outside its edges.
  for (const QPoint corner : {QPoint(436, 16), QPoint(520, 16), QPoint(436, 41), QPoint(520, 41)}) {
    const QColor c = shown.pixelColor(corner);
    EXPECT_TRUE(c.blue() > 70 && c.red() < 60)
        << "logo at (" << corner.x() << ", " << corner.y() << ")";
  }
  for (const QPoint outside :
       {QPoint(434, 20), QPoint(522, 20), QPoint(450, 14), QPoint(450, 43)}) {
    EXPECT_EQ(shown.pixel(outside), background) << "(" << outside.x() << ", " << outside.y() << ")";
  }
}

TEST_F(StatusPanelTest, PhaseWordFollowsFlashStatus) {
  // Values without a phase, here 3 and -1, must leave the label alone. Coming after "Programming",
  // 3 also shows that the old word is erased, since the whole field is compared.
  const std::pair<int, QString> cases[] = {
      {0, "Idle"}, {1, "Erasing"}, {2, "Programming"}, {3, ""}, {-1, ""}};
  for (const auto& [phase, word] : cases) {
    SCOPED_TRACE("flashStatus " + std::to_string(phase));
    Set(ui.state.flashStatus, phase);
    std::vector<Text> texts{{{160, 140}, "Status: "}};
    if (!word.isEmpty()) texts.push_back({{209, 140}, word});
    std::string where;
    EXPECT_EQ(PixelsOff(Grab(window), kStatusField, texts, true, &where), 0) << where;
  }
}

TEST_F(StatusPanelTest, NumbersAreDrawnWithAllTheirDigits) {
  // The width in %3d is a minimum: 7 becomes two spaces and a 7, while 1234 and 98765 keep all
  // their digits. The same window serves all cases, so going from progress 100 to 5 also checks
  // that the longer number is cleared.
  const struct {
    int elapsed, progress, err, total;
  } cases[] = {{7, 42, 6, 27}, {1234, 100, 0, 3}, {98765, 5, 12, 34567}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.elapsed) + " s, " + std::to_string(c.err) + "/" +
                 std::to_string(c.total));
    Set(ui.state.elapsedTime, c.elapsed);
    Set(ui.state.progress, c.progress);
    Set(ui.state.errCounter, c.err);
    Set(ui.state.totalErrCounter, c.total);
    const QImage shown = Grab(window);
    std::string where;
    EXPECT_EQ(PixelsOff(shown, kElapsedField,
                        {{{160, 70}, "Elapsed Time:              sec"},
                         {{270, 70}, QString::asprintf("%3d", c.elapsed)}},
                        true, &where),
              0)
        << where;
    EXPECT_EQ(PixelsOff(shown, kProgressField,
                        {{{10, 140}, "Progress:            %"},
                         {{85, 140}, QString::asprintf("%3d", c.progress)}},
                        true, &where),
              0)
        << where;
    EXPECT_EQ(PixelsOff(shown, kCounterField,
                        {{{320, 140},
                          QString::asprintf("# of Error/Total Error: %d/%d", c.err, c.total)}},
                        true, &where),
              0)
        << where;
  }
}

}  // namespace
}  // namespace norvane::testing
