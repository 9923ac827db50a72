#include "app/qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPainter>
#include <string>

#include "app/common/window_rules.h"
#include "app/qt/carried_fonts.h"
#include "app/qt/close_question.h"
#include "app/qt/drop_down_list.h"
#include "app/qt/focus_frame.h"
#include "app/qt/port_list_fill.h"
#include "app/qt/status_panel.h"
#include "app/qt/window_layout.h"
#include "core/model_catalogue.h"
#include "core/model_selection.h"
#include "frontend/interrupted_message.h"
#include "frontend/port_rules.h"

namespace norvane {

namespace {

constexpr char kIconResource[] = ":/norvane/icon.png";

// The dialog's filter names carry their patterns, as Qt reads them.
QStringList FilterNames() {
  QStringList names;
  for (const window::FileFilter& filter : window::kFileFilters) {
    names << QString::fromLatin1(filter.name);
  }
  return names;
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

MainWindow::MainWindow(SharedState& state, LinkProvider& links, Clock& clock,
                       std::string_view buildName, std::optional<std::string> namedPort,
                       trace::TraceSink* trace)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      state_(state),
      namedPort_(std::move(namedPort)),
      operator_(*this, relay_),
      context_({.state = state,
                .window = operator_,
                .links = links,
                .stop = stop_,
                .namedPort = namedPort_,
                .namedPortWhileSelected = true,
                .trace = trace,
                .clock = &clock}) {
  LoadCarriedFonts();  // before the first use of the window's font
  // The window: caption, system menu and minimise box; a fixed size, no resizing.
  setWindowTitle(QString::fromLatin1(layout::kWindowTitle));
  setWindowIcon(QIcon(QString::fromLatin1(kIconResource)));
  setFixedSize(layout::kClientWidth, layout::kClientHeight);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, layout::kSystemColour);
  palette.setColor(QPalette::WindowText, layout::kText);
  // Disabled controls (the locked model list, the Start button during a run) in a readable grey.
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, layout::kDisabledText);
  }
  setPalette(palette);
  setAutoFillBackground(true);
  setFont(layout::WindowFont());

  CreateControls();

  // The default model from the image build name, shown but locked.
  const QStringList names = [] {
    QStringList list;
    for (const std::string& name : SortedModelNames()) list << QString::fromStdString(name);
    return list;
  }();
  modelList_->addItems(names);
  modelList_->setCurrentIndex(SelectDefaultModel(state_, buildName));
  modelList_->setEnabled(false);

  FillPortList();
  SelectFirstPort();

  connect(&secondsTimer_, &QTimer::timeout, this,
          [this] { state_.elapsedTime.fetch_add(1, std::memory_order_relaxed); });
  // Timer 6 repaints the panel's fields and the logo, which lie apart from the controls: the
  // controls, which no tick changes, are not repainted with them.
  connect(&repaintTimer_, &QTimer::timeout, this, [this] { update(layout::PanelRegion()); });
  repaintTimer_.start(static_cast<int>(window::kRepaintTimerPeriodMs));

  // The dialog keyboard interface: Enter and Escape are taken before any control sees them.
  qApp->installEventFilter(this);
  // Like a window without a focused control: the window itself has the focus at first, off the
  // Tab chain, so that the first Tab goes to the first tab stop.
  setFocusPolicy(Qt::ClickFocus);
  setFocus(Qt::OtherFocusReason);
}

MainWindow::~MainWindow() {
  relay_.Abandon();
  if (worker_.joinable()) worker_.detach();
}

void MainWindow::CreateControls() {
  // Created in the tab order: Start button, model list, port list.
  startButton_ = new FocusFramedButton(QString::fromLatin1(window::kStartText), this);
  startButton_->setGeometry(layout::kStartButton);
  startButton_->setDefault(true);
  startButton_->setFocusPolicy(Qt::StrongFocus);
  connect(startButton_, &QPushButton::clicked, this, [this] { StartCommand(); });

  modelList_ = new DropDownList(this, layout::kListHeight);
  modelList_->setGeometry(layout::kModelList);
  modelList_->setFocusPolicy(Qt::StrongFocus);
  connect(modelList_, &QComboBox::activated, this, [this] { ModelChange(); });

  portList_ = new DropDownList(this, layout::kListHeight);
  portList_->setGeometry(layout::kPortList);
  portList_->setFocusPolicy(Qt::StrongFocus);
  connect(portList_, &QComboBox::activated, this, [this] { PortChange(); });

  setTabOrder(startButton_, modelList_);
  setTabOrder(modelList_, portList_);
}

void MainWindow::FillPortList() {
  if (frontend::PortListIsUsb(state_.selectedPLC)) {
    EnumUSBPort(*portList_, totalComPort_);
  } else {
    EnumComPort(*portList_, totalComPort_);
  }
  AddNamedPort();
}

void MainWindow::AddNamedPort() {
  if (!namedPort_) return;
  const QString port = QString::fromStdString(*namedPort_);
  int at = portList_->findText(port, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (at < 0) {
    // Into the list's order (plain byte order, as the system's ports are listed), and counted
    // with this filling, so that the next filling replaces it too.
    const std::string name = port.toStdString();
    at = 0;
    while (at < portList_->count() && portList_->itemText(at).toStdString() < name) ++at;
    portList_->insertItem(at, port);
    ++totalComPort_;
  }
  portList_->setCurrentIndex(at);
  ComSelidx_ = at;
}

void MainWindow::SelectFirstPort() {
  if (namedPort_) {
    PortChange();  // the named port is selected already
    return;
  }
  portList_->setCurrentIndex(frontend::StartupPortSelection(std::nullopt));
  const int selected = portList_->currentIndex();
  if (selected >= 0) frontend::PickPort(state_, portList_->itemText(selected).toStdString());
}

void MainWindow::StartCommand() {
  isFileChosed_ = true;
  // At most one worker: a Start command that arrives while a run is in progress starts nothing.
  if (!gate_.TryBegin()) return;
  secondsTimer_.start(static_cast<int>(window::kSecondsTimerPeriodMs));
  worker_ = std::thread([this] {
    StartBurn(context_.Params());
    QMetaObject::invokeMethod(
        this, [this] { OnWorkerEnded(); }, Qt::QueuedConnection);
  });
}

void MainWindow::OnWorkerEnded() {
  // The worker has returned from StartBurn and touches nothing any more: joining is immediate.
  if (worker_.joinable()) worker_.join();
  gate_.End(state_);  // a file chosen during the run gives its size now
  emit runEnded();
  if (leaving_) QCoreApplication::exit(exitCode_);
}

void MainWindow::FileOpenCommand() {
  const QString previous = isFileChosed_ ? szFile_ : QString();
  szFile_.clear();

  auto* dialog = new QFileDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setNameFilters(FilterNames());
  dialog->selectNameFilter(FilterNames().front());
  connect(dialog, &QFileDialog::fileSelected, this, [this, previous](const QString& path) {
    if (static_cast<std::size_t>(path.toLocal8Bit().size()) >= window::kPathCapacity) {
      szFile_ = previous;  // does not fit the path buffer: as if the dialog had failed
      return;
    }
    OnFileChosen(path);
  });
  connect(dialog, &QFileDialog::rejected, this, [this, previous] { szFile_ = previous; });
  // A message held back while the dialog was open comes once it has closed.
  connect(dialog, &QFileDialog::finished, this,
          [this] { QTimer::singleShot(0, this, [this] { ShowHeldMessage(); }); });
  dialog->open();
}

void MainWindow::OnFileChosen(const QString& path) {
  szFile_ = path;
  QFile file(path);
  const std::uint32_t size = file.open(QIODevice::ReadOnly)
                                 ? static_cast<std::uint32_t>(file.size())
                                 : window::kInvalidFileSize;
  file.close();
  isFileChosed_ = true;
  // No update uses the chosen file (the next run replaces the size with the embedded image's).
  gate_.FileChosen(state_, size);
}

void MainWindow::PortChange() {
  ComSelidx_ = portList_->currentIndex();
  if (ComSelidx_ >= 0) frontend::PickPort(state_, portList_->itemText(ComSelidx_).toStdString());
}

void MainWindow::ModelChange() {
  if (!frontend::ModelChangeAllowed(RunInProgress())) return;
  const int selected = modelList_->currentIndex();
  if (selected < 0) return;
  SelectModel(state_, modelList_->itemText(selected).toStdString());
  if (namedPort_) {
    FillPortList();  // the named port stays the selection
    PortChange();
  } else if (frontend::PortListIsUsb(state_.selectedPLC)) {
    EnumUSBPort(*portList_, totalComPort_);
  } else {
    EnumComPort(*portList_, totalComPort_);
    portList_->setCurrentIndex(
        frontend::PortSelectionAfterModelChange(ComSelidx_, portList_->count()).value_or(-1));
  }
}

bool MainWindow::AbandonRun() {
  if (!worker_.joinable()) return false;
  relay_.Abandon();
  worker_.detach();
  return true;
}

void MainWindow::SetStartEnabled(bool enabled) { startButton_->setEnabled(enabled); }

void MainWindow::StopSecondsTimer() { secondsTimer_.stop(); }

void MainWindow::ShowOperatorMessage(const QString& text, const QString& caption, MessageIcon icon,
                                     std::function<void()> done) {
  if (DialogOpen()) {
    // Shown over the file dialog or the close question the box would sit beside a dialog that
    // has the keyboard, and could be closed unseen: it waits for that dialog to close (the
    // worker waits for the box meanwhile, as for any message).
    heldMessage_ = [this, text, caption, icon, done = std::move(done)]() mutable {
      ShowOperatorMessage(text, caption, icon, std::move(done));
    };
    return;
  }
  auto* box = new QMessageBox(icon == MessageIcon::Error ? QMessageBox::Critical
                                                         : QMessageBox::Information,
                              caption, text, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::finished, this, [done = std::move(done)] { done(); });
  box->open();  // modal to the main window; the panel keeps repainting meanwhile
}

bool MainWindow::OperatorMessagesClosed() const {
  for (const QMessageBox* box : findChildren<QMessageBox*>()) {
    if (box->isVisible()) return false;
  }
  return true;
}

bool MainWindow::DialogOpen() const {
  if (closeQuestion_ && closeQuestion_->isVisible()) return true;
  for (const QFileDialog* dialog : findChildren<QFileDialog*>()) {
    if (dialog->isVisible()) return true;
  }
  return false;
}

void MainWindow::ShowHeldMessage() {
  if (!heldMessage_ || DialogOpen() || leaving_) return;
  std::function<void()> show = std::move(heldMessage_);
  heldMessage_ = nullptr;
  show();
}

void MainWindow::paintEvent(QPaintEvent*) {
  QPainter surface(this);
  surface.setPen(layout::kText);
  surface.setFont(font());
  DisplayElapsedTime(surface, state_);
  DisplayProgressBar(surface, state_);
  DisplayStatus(surface, state_);
  DisplayErrCounter(surface, state_);
  DisplayDate(surface);
  // Every paint draws the logo too: a Qt paint clears the whole area first.
  DisplayLogo(surface);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!leaving_ && !RunInProgress()) {
    event->accept();
    QCoreApplication::quit();
    return;
  }
  // During a run the PLC would be left half-written without a word: ask first. An open file
  // dialog gives way to the question (as Cancel would close it).
  event->ignore();
  for (QFileDialog* dialog : findChildren<QFileDialog*>()) {
    if (dialog->isVisible()) dialog->reject();
  }
  if (!leaving_) AskBeforeClosing();
}

void MainWindow::AskBeforeClosing() {
  if (closeQuestion_) {
    closeQuestion_->raise();
    closeQuestion_->activateWindow();
    return;
  }
  QMessageBox* box = NewCloseQuestion(this, QString::fromLatin1(layout::kWindowTitle));
  closeQuestion_ = box;
  connect(box, &QMessageBox::finished, this, [this, box] {
    closeQuestion_ = nullptr;  // deleted once it has closed; a later close asks anew
    if (AnsweredYes(box)) {
      Leave(frontend::kClosedCause, "closing the window", 0);
    } else {
      QTimer::singleShot(0, this, [this] { ShowHeldMessage(); });
    }
  });
  box->open();
}

void MainWindow::Leave(const std::string& cause, const std::string& by, int exitCode) {
  if (leaving_) return;
  leaving_ = true;
  exitCode_ = exitCode;
  if (!RunInProgress()) {
    QCoreApplication::exit(exitCode);
    return;
  }
  // The record first, with the panel as it stands, then the stop.
  if (interruptHook_) {
    interruptHook_(cause,
                   frontend::InterruptedMessage(by, Get(state_.flashStatus), Get(state_.progress),
                                                state_.lastCheck.load()));
  }
  state_.stopping.store(true);  // before the links go silent: their failures count nothing
  stop_.Request();
  // The worker's waits on the window return at once and nothing more of the run is shown; a
  // prompt it waits in is closed.
  relay_.Abandon();
  for (QMessageBox* box : findChildren<QMessageBox*>()) {
    if (box->isVisible()) box->close();
  }
  hide();
  QTimer::singleShot(window::kLeaveLimitMs, this, [this] { QCoreApplication::exit(exitCode_); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // A key held down since before a box came repeats into it: the box was not answered, and
  // stays (a final message is not closed unseen by the key that closed the prompt before it).
  if (key->isAutoRepeat() && qobject_cast<QMessageBox*>(widget->window()) != nullptr &&
      widget->window()->parentWidget() == this) {
    return true;
  }
  if (widget->window() != this) return false;  // dialogs, open lists
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  // Only a key pressed on the window itself is one of its commands. While a box or dialog is
  // open, or the window is not the active one (a box has just closed and the activation has
  // not come back yet), a key that arrives here was meant for that box; and a key held down
  // since it closed a box repeats here without having been pressed here.
  if (QApplication::activeModalWidget() != nullptr || DialogOpen() || !OperatorMessagesClosed() ||
      !isActiveWindow() || key->isAutoRepeat()) {
    return IsEnter(key->key()) || key->key() == Qt::Key_Escape;
  }
  if (IsEnter(key->key())) {
    // Enter presses the button that has the focus, else it is the OK command (id 1).
    if (widget == startButton_) {
      StartCommand();
    } else {
      FileOpenCommand();
    }
    return true;
  }
  if (key->key() == Qt::Key_Escape) {
    // The Cancel command shares id 2 with the Start button, but Escape means "back out": a key
    // pressed by reflex must not switch a PLC into its loader and write its flash. It does
    // nothing here (an open list or box still takes it as its own).
    return true;
  }
  return false;
}

}  // namespace norvane
