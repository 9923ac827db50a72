#include "app/qt/status_panel.h"

#include <QFontMetrics>
#include <QImage>
#include <QString>

#include "app/common/panel_layout.h"
#include "app/qt/window_layout.h"

namespace norvane {

namespace {

using panel::Area;
using panel::Spot;

constexpr char kLogoResource[] = ":/norvane/logo.bmp";

QRect Rect(Area a) { return QRect(a.left, a.top, a.right - a.left, a.bottom - a.top); }

// Every painter starts with transparent text: only the glyphs are drawn.
void Transparent(QPainter& surface) { surface.setBackgroundMode(Qt::TransparentMode); }

// A text drawn inside its field's room and nowhere else.
void TextAt(QPainter& surface, Area room, Spot topLeft, const std::string& text) {
  surface.save();
  surface.setClipRect(Rect(room), Qt::IntersectClip);
  surface.drawText(QPoint(topLeft.x, topLeft.y + surface.fontMetrics().ascent()),
                   QString::fromStdString(text));
  surface.restore();
}

// The date line has no field of its own: it is drawn over itself.
void TextAt(QPainter& surface, Spot topLeft, const std::string& text) {
  surface.drawText(QPoint(topLeft.x, topLeft.y + surface.fontMetrics().ascent()),
                   QString::fromStdString(text));
}

}  // namespace

void DisplayElapsedTime(QPainter& surface, const SharedState& state) {
  Transparent(surface);
  surface.fillRect(Rect(panel::kElapsedRoom), layout::kSystemColour);
  const std::string seconds = panel::Number3(Get(state.elapsedTime));
  TextAt(surface, panel::kElapsedRoom, panel::kElapsedLabelAt, panel::kElapsedLabel);
  TextAt(surface, panel::kElapsedRoom, panel::kSecondsAt, seconds);
}

void DisplayProgressBar(QPainter& surface, const SharedState& state) {
  Transparent(surface);
  const std::int32_t progress = Get(state.progress);
  const Area field = panel::kBarField;
  surface.fillRect(Rect(field), layout::kWhite);
  const int right = panel::ProgressBarRight(progress);
  if (right > field.left) {
    surface.fillRect(Rect({field.left, field.top, right, field.bottom}), layout::kRed);
  }
  surface.fillRect(Rect(panel::kProgressRoom), layout::kSystemColour);
  TextAt(surface, panel::kProgressRoom, panel::kProgressLabelAt, panel::kProgressLabel);
  TextAt(surface, panel::kProgressRoom, panel::kPercentAt, panel::Number3(progress));
}

void DisplayStatus(QPainter& surface, const SharedState& state) {
  Transparent(surface);
  surface.fillRect(Rect(panel::kStatusRoom), layout::kSystemColour);
  TextAt(surface, panel::kStatusRoom, panel::kStatusLabelAt, panel::kStatusLabel);
  if (const char* word = panel::PhaseWord(Get(state.flashStatus))) {
    TextAt(surface, panel::kStatusRoom, panel::kPhaseAt, word);
  }
}

void DisplayErrCounter(QPainter& surface, const SharedState& state) {
  Transparent(surface);
  surface.fillRect(Rect(panel::kCounterRoom), layout::kSystemColour);
  TextAt(surface, panel::kCounterRoom, panel::kCounterAt,
         panel::CounterText(Get(state.errCounter), Get(state.totalErrCounter)));
}

void DisplayDate(QPainter& surface) {
  Transparent(surface);
  TextAt(surface, panel::kDateAt, panel::kDateLine);
}

void DisplayLogo(QPainter& surface) {
  // Decoded and scaled once, on the first paint, and kept: the same pixels as loading the
  // bitmap anew on every call, without its cost ten times a second. A plain stretch, as the
  // platform's bitmap loading does; it also keeps the scaling on this thread (Qt's smooth
  // scaling of an image this large spreads over a thread pool).
  static const QImage logo = QImage(QString::fromLatin1(kLogoResource))
                                 .scaled(QSize(panel::kLogoWidth, panel::kLogoHeight),
                                         Qt::IgnoreAspectRatio, Qt::FastTransformation);
  surface.drawImage(QPoint(panel::kLogoAt.x, panel::kLogoAt.y), logo,
                    QRect(QPoint(0, 0), logo.size()));
}

}  // namespace norvane
