// One slot of the station window: its name (elided in the middle, whole in the tooltip), its
// state in words, the phase, the elapsed seconds, a bar with its percentage, the two retry
// counters and the last result with the time it came; the re-plug prompt and the final message
// show here with their icon, never in a box. Each state has its words and its mark, so colour
// is never the only cue. Built of labels and a bar in the system font.
#pragma once

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QString>

#include "frontend/station_slots.h"

namespace norvane {

// The words of a slot's state as its tile shows them.
QString TileStateWords(const frontend::SlotView& slot);

class StationTile final : public QFrame {
  Q_OBJECT

 public:
  explicit StationTile(const QString& slot, QWidget* parent = nullptr);
  // Shows the slot as it stands; `now` stamps a result that is new.
  void Show(const frontend::SlotView& slot, const QDateTime& now);

  const QString& slot() const { return slot_; }
  // What the tile shows, as the operator reads it (for the tests).
  QString stateText() const { return state_->text(); }
  QString phaseText() const { return phase_->text(); }
  QString retriesText() const { return retries_->text(); }
  QString resultText() const { return result_->text(); }
  int percent() const { return bar_->value(); }

 private:
  const QString slot_;
  QLabel* name_ = nullptr;
  QLabel* mark_ = nullptr;  // the state's icon
  QLabel* state_ = nullptr;
  QLabel* phase_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* retries_ = nullptr;
  QLabel* result_ = nullptr;
  int shownMark_ = -1;    // the state's icon shown (a QStyle::StandardPixmap)
  int shownUpdate_ = -1;  // the update whose result is stamped
  bool stamped_ = false;
  QString resultTime_;
};

}  // namespace norvane
