// The station window: a header (the model, the image's name, length, first 12 hex digits of its
// SHA-256 and whether it is pinned, the updates succeeded, failed and interrupted), a tile per
// slot that has seen a PLC (app/qt/station_tile.h) in a scrolled grid, and the history of this
// station's updates one click away. Nothing starts from a key and no modal box opens while the
// station runs; closing while updates run asks first, and Yes ends them as a stop does.
#pragma once

#include <QDateTime>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "app/qt/station_tile.h"
#include "app/qt/window_station.h"

namespace norvane {

struct StationHeader {
  std::string model;
  std::string imageName;
  std::uint64_t imageLength = 0;
  std::string imageSha256;  // 64 hexadecimal digits
  bool pinned = false;      // --expect-sha256 or the variable holds the station to this image
};

class StationWindow final : public QWidget {
  Q_OBJECT

 public:
  // `station` must outlive the window; `historyPath` is where its updates are recorded.
  StationWindow(WindowStation& station, StationHeader header, std::string historyPath);

  // The tiles in the order their slots were first seen.
  QList<StationTile*> tiles() const;
  StationTile* tile(const QString& slot) const;
  QString headerText() const { return header_->text(); }
  QString countsText() const { return counts_->text(); }
  QPushButton& historyButton() { return *historyButton_; }
  QScrollArea& tileArea() { return *scroll_; }
  // The open close question; null when none is.
  QMessageBox* closeQuestion() const { return closeQuestion_; }
  // Since a confirmed close (or an idle one).
  bool Closing() const { return closing_; }
  // Draws the snapshot now (the repaint timer does it every 200 ms).
  void Refresh();

 signals:
  // The station was ended by a close: its updates have ended.
  void stationClosed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange();  // the tiles in as many columns as the width holds
  void AskBeforeClosing();
  void CloseStation();
  void ShowHistory();

  WindowStation& station_;
  const StationHeader facts_;
  const std::string historyPath_;
  const std::chrono::system_clock::time_point started_;
  QLabel* header_ = nullptr;
  QLabel* counts_ = nullptr;
  QPushButton* historyButton_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* grid_ = nullptr;
  std::map<QString, StationTile*> bySlot_;
  QList<StationTile*> order_;
  int columns_ = 0;
  QTimer repaintTimer_;
  QTimer secondsTimer_;
  QPointer<QMessageBox> closeQuestion_;
  bool closing_ = false;
};

}  // namespace norvane
