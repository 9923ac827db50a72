#include "app/qt/status_panel.h"

#include <QFontMetrics>
#include <QImage>
#include <QString>

#include "app/qt/window_layout.h"

namespace norvane {

namespace {

// Texts and positions of the fields. A rectangle is left, top, right, bottom with the right and
// bottom edges exclusive; a text position is the text's top-left corner.
struct Box {
  int left, top, right, bottom;
  QRect rect() const { return QRect(left, top, right - left, bottom - top); }
};

constexpr char kDateLine[] = "Date: 2023/03/28";
constexpr QPoint kDateAt{300, 25};

constexpr QPoint kLogoAt{435, 15};
constexpr QSize kLogoSize{87, 28};
constexpr char kLogoResource[] = ":/norvane/logo.bmp";

constexpr Box kElapsedField{160, 70, 335, 90};
constexpr char kElapsedLabel[] = "Elapsed Time:              sec";  // 30 characters
constexpr QPoint kElapsedLabelAt{160, 70};
constexpr QPoint kSecondsAt{270, 70};

constexpr Box kBarField{10, 105, 520, 125};
constexpr int kBarWidthAt100 = 510;
constexpr Box kProgressField{10, 140, 130, 160};
constexpr char kProgressLabel[] = "Progress:            %";  // 22 characters
constexpr QPoint kProgressLabelAt{10, 140};
constexpr QPoint kPercentAt{85, 140};

constexpr Box kStatusField{160, 140, 300, 160};
constexpr char kStatusLabel[] = "Status: ";  // with its trailing blank
constexpr QPoint kStatusLabelAt{160, 140};
constexpr QPoint kPhaseAt{209, 140};
constexpr const char* kPhaseWords[] = {"Idle", "Erasing", "Programming"};

constexpr Box kCounterField{320, 140, 540, 160};
constexpr QPoint kCounterAt{320, 140};

// Every painter starts with transparent text: only the glyphs are drawn.
void Transparent(QPainter& surface) { surface.setBackgroundMode(Qt::TransparentMode); }

void TextAt(QPainter& surface, QPoint topLeft, const QString& text) {
  surface.drawText(QPoint(topLeft.x(), topLeft.y() + surface.fontMetrics().ascent()), text);
}

// "%3d": at least three characters, right-aligned.
QString Number3(std::int32_t value) { return QString::asprintf("%3d", static_cast<int>(value)); }

}  // namespace

void DisplayElapsedTime(QPainter& surface, const SharedState& state) {
  Transparent(surface);
  surface.fillRect(kElapsedField.rect(), layout::kSystemColour);
  const QString seconds = Number3(Get(state.elapsedTime));
  TextAt(surface, kElapsedLabelAt, QString::fromLatin1(kElapsedLabel));
  TextAt(surface, kSecondsAt, seconds);
}

void DisplayProgressBar(QPainter& surface, const SharedState& state) {
  Transparent(surface);
  const std::int32_t progress = Get(state.progress);
  surface.fillRect(kBarField.rect(), layout::kWhite);
  // 510 pixels stand for 100 %; the division truncates toward zero.
  const int right = kBarField.left + progress * kBarWidthAt100 / 100;
  if (right > kBarField.left) {
    surface.fillRect(Box{kBarField.left, kBarField.top, right, kBarField.bottom}.rect(),
                     layout::kRed);
  }
  surface.fillRect(kProgressField.rect(), layout::kSystemColour);
  TextAt(surface, kProgressLabelAt, QString::fromLatin1(kProgressLabel));
  TextAt(surface, kPercentAt, Number3(progress));
}

void DisplayStatus(QPainter& surface, const SharedState& state) {
  Transparent(surface);
  surface.fillRect(kStatusField.rect(), layout::kSystemColour);
  TextAt(surface, kStatusLabelAt, QString::fromLatin1(kStatusLabel));
  const std::int32_t phase = Get(state.flashStatus);
  if (phase >= 0 && phase < static_cast<std::int32_t>(std::size(kPhaseWords))) {
    TextAt(surface, kPhaseAt, QString::fromLatin1(kPhaseWords[phase]));
  }
}

void DisplayErrCounter(QPainter& surface, const SharedState& state) {
  Transparent(surface);
  surface.fillRect(kCounterField.rect(), layout::kSystemColour);
  TextAt(surface, kCounterAt,
         QString::asprintf("# of Error/Total Error: %d/%d", static_cast<int>(Get(state.errCounter)),
                           static_cast<int>(Get(state.totalErrCounter))));
}

void DisplayDate(QPainter& surface) {
  Transparent(surface);
  TextAt(surface, kDateAt, QString::fromLatin1(kDateLine));
}

void DisplayLogo(QPainter& surface) {
  // Loaded, scaled and freed anew on every call, like the bitmap resource it stands for. A plain
  // stretch, as the platform's bitmap loading does; it also keeps the scaling on this thread
  // (Qt's smooth scaling of an image this large spreads over a thread pool).
  const QImage stored(QString::fromLatin1(kLogoResource));
  const QImage logo =
      stored.scaled(kLogoSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  surface.drawImage(kLogoAt, logo, QRect(QPoint(0, 0), logo.size()));
}

}  // namespace norvane
