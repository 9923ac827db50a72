#include "app/qt/station_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/common/window_rules.h"
#include "app/qt/close_question.h"
#include "records/history.h"

namespace norvane {

namespace {

constexpr int kRepaintMs = 200;
constexpr int kTileMinWidthChars = 34;  // a tile's narrowest, in the font's average characters

QString ResultOf(const records::HistoryRecord& r) {
  if (r.Interrupted()) return QStringLiteral("INTERRUPTED");
  return r.success ? QStringLiteral("SUCCESSFUL") : QStringLiteral("FAILED");
}

}  // namespace

StationWindow::StationWindow(WindowStation& station, StationHeader header, std::string historyPath)
    : station_(station),
      facts_(std::move(header)),
      historyPath_(std::move(historyPath)),
      started_(std::chrono::system_clock::now()) {
  setWindowTitle(QStringLiteral("Norvane PLC Station"));
  auto* column = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  header_ = new QLabel(this);
  header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  header_->setText(
      QStringLiteral("Model: %1    Image: %2, %3 bytes, SHA-256 %4…, %5")
          .arg(QString::fromStdString(facts_.model), QString::fromStdString(facts_.imageName))
          .arg(facts_.imageLength)
          .arg(QString::fromStdString(facts_.imageSha256.substr(0, 12)),
               facts_.pinned ? QStringLiteral("pinned") : QStringLiteral("not pinned")));
  counts_ = new QLabel(this);
  historyButton_ = new QPushButton(QStringLiteral("History…"), this);
  historyButton_->setAutoDefault(false);
  connect(historyButton_, &QPushButton::clicked, this, [this] { ShowHistory(); });
  top->addWidget(header_, 1);
  top->addWidget(historyButton_);
  column->addLayout(top);
  column->addWidget(counts_);
  auto* hint = new QLabel(QStringLiteral("Plug a PLC into a USB port to update it; unplug it when "
                                         "its tile says so."),
                          this);
  hint->setWordWrap(true);
  column->addWidget(hint);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the columns fit the width
  grid_ = new QWidget(scroll_);
  new QGridLayout(grid_);
  scroll_->setWidget(grid_);
  column->addWidget(scroll_, 1);

  connect(&repaintTimer_, &QTimer::timeout, this, [this] { Refresh(); });
  repaintTimer_.start(kRepaintMs);
  connect(&secondsTimer_, &QTimer::timeout, this, [this] { station_.TickSeconds(); });
  secondsTimer_.start(static_cast<int>(window::kSecondsTimerPeriodMs));
  resize(1280, 700);
  Refresh();
}

QList<StationTile*> StationWindow::tiles() const { return order_; }

StationTile* StationWindow::tile(const QString& slot) const {
  const auto found = bySlot_.find(slot);
  return found == bySlot_.end() ? nullptr : found->second;
}

void StationWindow::Refresh() {
  const QDateTime now = QDateTime::currentDateTime();
  bool added = false;
  for (const frontend::SlotView& slot : station_.Snapshot()) {
    const QString name = QString::fromStdString(slot.slot);
    StationTile*& shown = bySlot_[name];
    if (shown == nullptr) {
      shown = new StationTile(name, grid_);
      order_ << shown;
      added = true;
    }
    shown->Show(slot, now);
  }
  if (added) Arrange();
  const StationCounts c = station_.Counts();
  counts_->setText(QStringLiteral("Updates: %1 succeeded, %2 failed, %3 interrupted")
                       .arg(c.succeeded)
                       .arg(c.failed)
                       .arg(c.interrupted));
}

void StationWindow::Arrange() {
  // As many columns as the narrowest whole tile allows, in the font the tiles are drawn in.
  int tileWidth = fontMetrics().averageCharWidth() * kTileMinWidthChars;
  for (const StationTile* tile : order_) {
    tileWidth = std::max(tileWidth, tile->minimumSizeHint().width());
  }
  auto* grid = static_cast<QGridLayout*>(grid_->layout());
  const int room = scroll_->viewport()->width() - grid->contentsMargins().left() -
                   grid->contentsMargins().right();
  const int columns = std::max(1, (room + grid->horizontalSpacing()) /
                                      std::max(tileWidth + grid->horizontalSpacing(), 1));
  if (columns == columns_ && grid->count() == order_.size()) return;
  columns_ = columns;
  for (StationTile* tile : order_) grid->removeWidget(tile);
  for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnStretch(c, 0);
  for (int r = 0; r < grid->rowCount(); ++r) grid->setRowStretch(r, 0);
  for (int i = 0; i < order_.size(); ++i) {
    grid->addWidget(order_[i], i / columns, i % columns);
    order_[i]->show();
  }
  for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
  grid->setRowStretch(static_cast<int>((order_.size() + columns - 1) / columns), 1);
}

void StationWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

void StationWindow::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  event->ignore();
  if (!station_.UpdatesRunning()) {
    CloseStation();
    return;
  }
  AskBeforeClosing();
}

void StationWindow::AskBeforeClosing() {
  if (closeQuestion_) {
    closeQuestion_->raise();
    closeQuestion_->activateWindow();
    return;
  }
  QMessageBox* box = NewCloseQuestion(this, windowTitle());
  closeQuestion_ = box;
  connect(box, &QMessageBox::finished, this, [this, box] {
    closeQuestion_ = nullptr;
    if (AnsweredYes(box)) CloseStation();
  });
  box->open();
}

void StationWindow::CloseStation() {
  if (closing_) return;
  closing_ = true;
  repaintTimer_.stop();
  secondsTimer_.stop();
  station_.Close();  // each update still running is recorded as interrupted, then stopped
  Refresh();
  emit stationClosed();
  close();
}

void StationWindow::ShowHistory() {
  // This station's updates: the records this program's station window kept since it started.
  const records::HistoryContents contents = records::ReadHistory(historyPath_);
  const std::string since = records::UtcText(started_);
  QList<records::HistoryRecord> rows;
  for (const std::string& line : contents.lines) {
    const auto record = records::ParseHistoryLine(line);
    if (record && record->frontEnd == kStationFrontEnd && record->start >= since) rows << *record;
  }
  auto* dialog = new QDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("History of this station"));
  auto* layout = new QVBoxLayout(dialog);
  if (!contents.error.empty()) {
    layout->addWidget(new QLabel(QString::fromStdString(contents.error), dialog));
  }
  auto* table = new QTableWidget(static_cast<int>(rows.size()), 6, dialog);
  table->setObjectName(QStringLiteral("history"));
  table->setHorizontalHeaderLabels({QStringLiteral("Started (UTC)"), QStringLiteral("Slot"),
                                    QStringLiteral("Result"), QStringLiteral("Elapsed"),
                                    QStringLiteral("Retries"), QStringLiteral("Message")});
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int i = 0; i < rows.size(); ++i) {
    const records::HistoryRecord& r = rows[rows.size() - 1 - i];  // the newest first
    const QStringList cells{QString::fromStdString(r.start),
                            QString::fromStdString(r.port),
                            ResultOf(r),
                            QStringLiteral("%1 s").arg(r.elapsedSeconds, 0, 'f', 0),
                            QString::number(r.retries),
                            QString::fromStdString(r.message)};
    for (int c = 0; c < cells.size(); ++c) table->setItem(i, c, new QTableWidgetItem(cells[c]));
  }
  table->horizontalHeader()->setStretchLastSection(true);
  table->resizeColumnsToContents();
  layout->addWidget(table);
  dialog->resize(900, 400);
  dialog->show();  // not modal: the station goes on meanwhile
}

}  // namespace norvane
