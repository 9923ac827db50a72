#include "app/qt/station_tile.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>

#include "frontend/status_fields.h"

namespace norvane {

namespace {

using frontend::SlotState;

// A label that elides its text in the middle to its width, the whole text in its tooltip.
class MiddleElidedLabel final : public QLabel {
 public:
  explicit MiddleElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), whole_(text) {
    setToolTip(text);
    setMinimumWidth(40);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Elide();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    Elide();
  }

 private:
  void Elide() { setText(fontMetrics().elidedText(whole_, Qt::ElideMiddle, width())); }
  const QString whole_;
};

bool Succeeded(const frontend::SlotView& slot) {
  return slot.lastResult && slot.lastResult->kind == MessageKind::Success;
}

QStyle::StandardPixmap MarkOf(const frontend::SlotView& slot) {
  switch (slot.state) {
    case SlotState::Empty:
    case SlotState::Holding:
    case SlotState::Updating: return QStyle::SP_MediaPlay;
    case SlotState::Replug:
    case SlotState::PlugBack: return QStyle::SP_MessageBoxWarning;
    case SlotState::Lost:
    case SlotState::LostHeld:
    case SlotState::TimedOut:
    case SlotState::TimedOutHeld: return QStyle::SP_MessageBoxCritical;
    case SlotState::Done:
      return Succeeded(slot) ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxCritical;
  }
  return QStyle::SP_MediaPlay;
}

}  // namespace

QString TileStateWords(const frontend::SlotView& slot) {
  switch (slot.state) {
    case SlotState::Empty: return QStringLiteral("waiting for a PLC");
    case SlotState::Holding: return QStringLiteral("waiting: not started");
    case SlotState::Updating: return QStringLiteral("updating");
    case SlotState::Replug: return QStringLiteral("RE-PLUG NOW: unplug the PLC, plug it back in");
    case SlotState::PlugBack: return QStringLiteral("RE-PLUG NOW: plug the PLC back in");
    case SlotState::Lost:
    case SlotState::LostHeld: return QStringLiteral("failed: the PLC was unplugged");
    case SlotState::TimedOut:
    case SlotState::TimedOutHeld: return QStringLiteral("failed: not plugged back in time");
    case SlotState::Done:
      return Succeeded(slot) ? QStringLiteral("done: unplug the PLC")
                             : QStringLiteral("failed: unplug the PLC");
  }
  return {};
}

StationTile::StationTile(const QString& slot, QWidget* parent) : QFrame(parent), slot_(slot) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Raised);
  auto* grid = new QGridLayout(this);
  name_ = new MiddleElidedLabel(slot, this);
  QFont bold = name_->font();
  bold.setBold(true);
  name_->setFont(bold);
  mark_ = new QLabel(this);
  state_ = new QLabel(this);
  state_->setFont(bold);
  state_->setWordWrap(true);
  phase_ = new QLabel(this);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setFormat(QStringLiteral("%p %"));
  retries_ = new QLabel(this);
  result_ = new QLabel(this);
  result_->setWordWrap(true);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(name_, 0, 0, 1, 2);
  grid->addWidget(mark_, 1, 0, Qt::AlignTop);
  grid->addWidget(state_, 1, 1);
  grid->addWidget(phase_, 2, 0, 1, 2);
  grid->addWidget(bar_, 3, 0, 1, 2);
  grid->addWidget(retries_, 4, 0, 1, 2);
  grid->addWidget(result_, 5, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void StationTile::Show(const frontend::SlotView& slot, const QDateTime& now) {
  // Drawn again only when it changes: the window redraws its tiles five times a second.
  if (const int mark = static_cast<int>(MarkOf(slot)); mark != shownMark_) {
    shownMark_ = mark;
    const int side = fontMetrics().height() * 3 / 2;
    mark_->setPixmap(style()->standardIcon(MarkOf(slot)).pixmap(side, side));
  }
  state_->setText(TileStateWords(slot));
  if (const auto& p = slot.panel) {
    const char* word = panel::PhaseWord(p->phase);
    phase_->setText(QStringLiteral("Phase: %1    Elapsed: %2 s")
                        .arg(word != nullptr ? QString::fromLatin1(word) : QStringLiteral("-"))
                        .arg(p->elapsed));
    bar_->setValue(std::clamp(p->progress, 0, 100));
    retries_->setText(QStringLiteral("Retries: %1 of this exchange, %2 in all")
                          .arg(p->errCounter)
                          .arg(p->totalErrCounter));
  } else {
    phase_->setText(QStringLiteral("Phase: -    Elapsed: -"));
    bar_->setValue(0);
    retries_->setText(QStringLiteral("Retries: -"));
  }
  if (slot.lastResult) {
    if (!stamped_ || shownUpdate_ != slot.update) {
      shownUpdate_ = slot.update;
      stamped_ = true;
      resultTime_ = now.toString(QStringLiteral("HH:mm:ss"));
    }
    const QString verdict = Succeeded(slot) ? QStringLiteral("SUCCESSFUL")
                                            : QStringLiteral("FAILED");
    result_->setText(QStringLiteral("Last result (%1): %2 - %3")
                         .arg(resultTime_, verdict, QString::fromStdString(slot.lastResult->text)));
  } else {
    result_->setText(QStringLiteral("Last result: none yet"));
  }
}

}  // namespace norvane
