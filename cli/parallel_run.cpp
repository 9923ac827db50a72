/*
 * Updates several PLCs at once: RunParallel checks the options, builds one Unit per port and
 * starts a worker thread for each, while a single Board thread shows their progress. A worker's
 * messages pass through its recorder and UnitOperator to the Board, which asks prompts and keeps
 * final messages; progress is read from the unit's SharedState. The Board's mutex guards what is
 * timed and shown, and a second mutex guards what a signal captures. The results are read without
 * a lock, so the workers must be joined, the board stopped and the stop handler shut off first.
 */
#include "cli/parallel_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "app/common/window_rules.h"
#include "build_config.h"
#include "cli/cli_app.h"
#include "cli/cli_links.h"
#include "cli/console_operator.h"
#include "cli/history_command.h"
#include "cli/image_file.h"
#include "cli/interrupt.h"
#include "cli/interrupted_line.h"
#include "cli/json_text.h"
#include "cli/status_text.h"
#include "cli/terminal.h"
#include "records/terminal_text.h"
#include "engine/core/model_catalogue.h"
#include "engine/core/model_selection.h"
#include "engine/worker/update_worker.h"
#include "link/system_links.h"
#include "records/path_clash.h"
#include "records/update_recorder.h"

namespace norvane::cli {

namespace {

using records::TerminalText;

using Clock = std::chrono::steady_clock;

// As the single run's reporter: quick looks while a loader erases or programs, slow ones while
// every PLC waits on its line; the live lines are redrawn at most every 100 ms.
constexpr std::chrono::milliseconds kBusyPeriod(25);
constexpr std::chrono::milliseconds kIdlePeriod(400);
constexpr std::chrono::milliseconds kBarPeriod(100);

enum class Style { LiveLines, Lines, Json };

// `object` (a JSON object's text) with the port as its first member.
std::string WithPort(const std::string& object, const std::string& port) {
  // Drops the object's own opening brace, so {"event":"status"} becomes
  // {"port":"ttyUSB0","event":"status"}. The object needs at least one member, or the added comma
  // would be left hanging.
  return "{\"port\":" + JsonString(port) + "," + object.substr(1);
}

// One PLC's update: everything its worker touches is its own.
struct Unit {
  Unit(const std::string& name, const StopRequest& stop)
      : port(name), links(MakeSystemLinkProvider(), name, stop) {}

  const std::string port;
  SharedState state;
  CliLinkProvider links;
  // Members are destroyed in reverse order, so the recorder goes before the window and the state
  // it was built on.
  std::unique_ptr<Operator> window;
  std::unique_ptr<records::UpdateRecorder> recorder;  // between the worker and `window`
  std::unique_ptr<StoppableClock> clock;
  BurnParams params;
  // Must be joined before the unit goes: destroying a joinable std::thread ends the program.
  std::thread thread;

  // Guarded by the board's mutex.
  bool timerRunning = false;
  Clock::time_point timerStart{};
  // Whole seconds already added to the state's elapsedTime, so that TickLocked adds just the
  // difference.
  std::int64_t secondsCounted = 0;
  // Set with the final message; progress is no longer sampled after it, though the live line is
  // still drawn.
  bool frozen = false;
  // Lets the first JSON status out even when it equals the default `last`.
  bool reportedOnce = false;
  StatusSample last{};
  // Still empty after the join if the worker returned without a final message, which counts as a
  // failure unless the run was interrupted.
  std::optional<ShownMessage> final;

  // Guarded by the stop's mutex.
  bool interrupted = false;  // stopped before its final message, and so recorded
  StatusSample atStop{};
};

// The console of a parallel run: the seconds timers of every PLC, their progress, and the
// prompts, one at a time.
class Board {
 public:
  Board(Console& console, Style style, int columns, StopRequest& stop, bool answerAtOnce,
        std::size_t portWidth)
      : console_(console), style_(style), columns_(columns), stop_(stop),
        answerAtOnce_(answerAtOnce), portWidth_(portWidth) {}
  ~Board() { Stop(); }
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // Keeps a pointer to the caller's vector, which must outlive the board's thread and must not
  // change while that runs.
  void Start(std::vector<std::unique_ptr<Unit>>& units) {
    std::lock_guard<std::mutex> lock(mutex_);
    units_ = &units;
    const auto now = Clock::now();
    for (auto& u : units) {
      u->timerRunning = true;
      u->timerStart = now;
    }
    thread_ = std::thread([this] { Run(); });
  }

  // The flag is set under the mutex so that the waiting thread cannot miss it, and the mutex is
  // released before the join because Run needs it to leave its wait. A second call, as from the
  // destructor, finds nothing to join and no lines to clear.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    ClearLinesLocked();
  }

  void StopSecondsTimer(Unit& u) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts up to this moment before the timer stops: at 7.9 s with six seconds counted, the
    // seventh is added and the rest is dropped.
    TickLocked(u, Clock::now());
    u.timerRunning = false;
  }

  // A final message is stored for RunParallel to print after the run; any other kind is a prompt
  // that holds the calling worker until Ask returns.
  void ShowMessage(Unit& u, const OperatorMessage& message) {
    if (IsFinal(message.kind)) {
      std::lock_guard<std::mutex> lock(mutex_);
      // One last sample, so that the end state is reported before freezing ends the sampling. A
      // further final message would replace the stored one without another report.
      if (!u.frozen) ReportLocked(u);
      u.frozen = true;
      u.final = message;
      return;
    }
    Ask(u, message.text, message.caption);
  }

 private:
  // A prompt names its port; the others wait here for their turn.
  void Ask(Unit& u, const std::string& text, const std::string& caption) {
    // Held for the whole prompt, so that one worker at a time reads the operator's input. mutex_
    // is not held during the read, so the timers and reports of the other PLCs go on.
    std::lock_guard<std::mutex> turn(promptTurn_);
    if (stop_.Requested()) return;  // nobody is to act on a PLC of a run that is ending
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Keeps DrawLinesLocked from drawing over the prompt until it is answered; JSON objects and
      // step lines of other PLCs may still appear meanwhile.
      promptOpen_ = true;
      ClearLinesLocked();
    }
    const bool json = style_ == Style::Json;
    if (json) {
      console_.Out(WithPort(PromptEvent(text, caption), u.port));
    } else {
      console_.Err(u.port + ": " + caption + ": " + text);
    }
    if (answerAtOnce_) {
      if (!json) console_.Err(u.port + ": (--yes: going on at once)");
    } else {
      // ErrPartial has to let the board's own cursor sequences through, so the port goes through
      // TerminalText here.
      if (!json) console_.ErrPartial(TerminalText(u.port) + ": Press Enter to continue. ");
      switch (ReadOperatorLine(stop_)) {
        case LineRead::Line: break;
        case LineRead::Ended:
          console_.Err("");
          console_.Err(u.port + ": The input has ended; going on as if Enter had been pressed.");
          break;
        // Ends just the open prompt line. Ask then returns as it does after Enter, so the worker
        // does not learn of the stop from here.
        case LineRead::Stopped:
          if (!json) console_.Err("");
          break;
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    promptOpen_ = false;
  }

  // One busy PLC is enough for quick looks at them all. Frozen ones do not count, so a status left
  // at a busy value after the final message does not keep the board on the short period.
  bool AnyBusyLocked() const {
    for (const auto& u : *units_) {
      if (!u->frozen && Get(u->state.flashStatus) != kIdle) return true;
    }
    return false;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    auto next = Clock::now();
    while (!stopping_) {
      const auto period = AnyBusyLocked() ? kBusyPeriod : kIdlePeriod;
      // The next look is planned from the last planned one and not from the wake-up, so small
      // delays do not add up.
      next += period;
      // The wait releases mutex_, which lets the workers' calls in; the predicate sends a spurious
      // wake-up back to waiting.
      wake_.wait_until(lock, next, [this] { return stopping_; });
      if (stopping_) break;
      const auto now = Clock::now();
      if (now - next > period) next = now;  // fell behind (suspended): no burst to catch up
      for (auto& u : *units_) {
        TickLocked(*u, now);
        if (!u->frozen) ReportLocked(*u);
      }
      if (style_ == Style::LiveLines) DrawLinesLocked(now);
    }
  }

  void TickLocked(Unit& u, Clock::time_point now) {
    if (!u.timerRunning) return;
    // Works from the start time, so a late look loses nothing: at 5.2 s with three seconds
    // counted, two are added.
    const auto due = std::chrono::duration_cast<std::chrono::seconds>(now - u.timerStart).count();
    for (; u.secondsCounted < due; ++u.secondsCounted) {
      Set(u.state.elapsedTime, Get(u.state.elapsedTime) + 1);
    }
  }

  void ReportLocked(Unit& u) {
    const StatusSample now = SampleStatus(u.state);
    switch (style_) {
      case Style::Json:
        // An erase that fell between two looks is still reported, as it ended.
        if (u.last.phase == kIdle && now.phase == kProgramming) {
          // Borrows the counters and the time of the present sample, since the erase itself was
          // never seen; only phase and progress are replaced.
          StatusSample erased = now;
          erased.phase = kErasing;
          erased.progress = 100;
          console_.Out(WithPort(StatusEvent(erased), u.port));
        }
        if (!u.reportedOnce || !now.SameProgress(u.last)) {
          console_.Out(WithPort(StatusEvent(now), u.port));
        }
        break;
      case Style::Lines:
        for (const StatusSample& line : StepLines(u.last, now)) {
          console_.Err(u.port + ": " + StatusLine(line));
        }
        break;
      case Style::LiveLines: break;  // drawn for all PLCs at once
    }
    u.reportedOnce = true;
    // In the LiveLines style this is what the call is for: LiveLine draws the bar from `last`.
    u.last = now;
  }

  std::string LiveLine(const Unit& u) const {
    std::string head = TerminalText(u.port);
    // Pads to the widest port so that the bars start in one column.
    if (head.size() < portWidth_) head.resize(portWidth_, ' ');
    head += "  ";
    std::string line;
    if (u.final) {
      line = head + (u.final->icon == MessageIcon::Information ? "done: " : "FAILED: ") +
             TerminalText(u.final->text);
    } else {
      // The bar gets what the port leaves, but at least 20 columns: 80 columns and a head of 9
      // leave 71, while 25 columns would leave 16 and are raised to 20. The cut below then trims
      // what does not fit.
      const int room = std::max(columns_ - static_cast<int>(head.size()), 20);
      line = head + LiveBar(u.last, room);
    }
    // One column stays free: a line that fills the terminal would wrap on some of them.
    const auto width = static_cast<std::size_t>(std::max(columns_ - 1, 1));
    // A wrapped line would take two rows, and the cursor movement in DrawLinesLocked counts one
    // row per PLC.
    if (line.size() > width) line.resize(width);
    return line;
  }

  void DrawLinesLocked(Clock::time_point now) {
    // With no lines on the screen the period is not waited for, so the first block, and the first
    // after a prompt, is drawn at the next look.
    if (promptOpen_ || (shown_ > 0 && now - lastDrawAt_ < kBarPeriod)) return;
    std::string text;
    // Moves up over the block drawn last time, three rows for three PLCs, so that the new lines
    // replace the old ones. Each row is cleared first, or the end of a longer old line would
    // remain.
    if (shown_ > 0) text += "\x1b[" + std::to_string(shown_) + "A";
    for (const auto& u : *units_) text += "\r\x1b[K" + LiveLine(*u) + "\n";
    console_.ErrPartial(text);
    shown_ = units_->size();
    lastDrawAt_ = now;
  }

  // Goes up to the first live line and erases from there to the end of the screen; the next draw
  // then starts a new block at the cursor. In the other styles shown_ stays 0, so they send no
  // cursor sequences.
  void ClearLinesLocked() {
    if (shown_ == 0) return;
    console_.ErrPartial("\x1b[" + std::to_string(shown_) + "A\r\x1b[J");
    shown_ = 0;
  }

  Console& console_;
  const Style style_;
  const int columns_;
  StopRequest& stop_;
  const bool answerAtOnce_;
  const std::size_t portWidth_;

  // Taken before mutex_ and never while mutex_ is held; the reverse order could deadlock.
  std::mutex promptTurn_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool promptOpen_ = false;
  std::vector<std::unique_ptr<Unit>>* units_ = nullptr;
  std::size_t shown_ = 0;  // live lines on the screen
  Clock::time_point lastDrawAt_{};
  std::thread thread_;
};

// The worker's window for one PLC: everything goes to the board, under the PLC's port.
class UnitOperator final : public Operator {
 public:
  UnitOperator(Board& board, Unit& unit) : board_(board), unit_(unit) {}
  void EnableStart(bool) override {}
  void StopSecondsTimer() override { board_.StopSecondsTimer(unit_); }
  void ShowMessage(const OperatorMessage& message) override {
    board_.ShowMessage(unit_, message);
  }

 private:
  Board& board_;
  Unit& unit_;
};

#ifndef _WIN32
std::string DevicePath(const std::string& name) {
  // ttyUSB0 becomes /dev/ttyUSB0; a name with a slash anywhere is kept as a path.
  return name.find('/') == std::string::npos ? "/dev/" + name : name;
}
#endif

}  // namespace

bool SameDevice(const std::string& a, const std::string& b) {
  if (a == b) return true;
#ifdef _WIN32
  // COM3 and com3 are one port.
  if (a.size() != b.size()) return false;
  // std::tolower is undefined for negative values other than EOF, hence the casts to unsigned
  // char.
  return std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
#else
  const std::string pa = DevicePath(a);
  const std::string pb = DevicePath(b);
  if (pa == pb) return true;
  struct stat sa {};
  struct stat sb {};
  // A name that cannot be looked up counts as a different device, so an absent port is not refused
  // here as a duplicate.
  if (::stat(pa.c_str(), &sa) != 0 || ::stat(pb.c_str(), &sb) != 0) return false;
  // stat follows links, so a /dev/serial/by-path name and the ttyACM0 it leads to give the same
  // device number. Comparing inodes would tell apart two nodes made for one device.
  if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;  // one file under two names
#endif
}

// Every usage error returns before the first unit is built, so a refused command line starts no
// update.
int RunParallel(Console& console, const CliOptions& o,
                const std::function<int(const std::string&)>& usage) {
  const std::vector<std::string>& ports = o.ports;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    // Looks only at the ports before this one, so each pair is compared once. Two names for one
    // device would set two workers on the same PLC.
    for (std::size_t j = 0; j < i; ++j) {
      if (SameDevice(ports[i], ports[j])) {
        const std::string which = ports[i] == ports[j]
                                      ? "The port " + ports[i] + " is named twice"
                                      : "The ports " + ports[j] + " and " + ports[i] +
                                            " are the same device";
        return usage(which + "; name each PLC's port once.");
      }
    }
  }

  if (o.trace) {
    return usage("The option --trace follows the link of one PLC; give it with a single --port.");
  }

  std::string model;
  if (o.model) {
    if (FindModelRow(*o.model) < 0) {
      return usage("There is no model named \"" + *o.model +
                   "\". Give one of the names that --list-models shows, exactly as written.");
    }
    model = *o.model;
  } else {
    // The default is worked out once in a throwaway state, so that every unit is then given the
    // same model.
    SharedState defaults;
    SelectDefaultModel(defaults, build::kImageBuildName);
    model = defaults.selectedPLC;
  }
  const bool usb = window::PortListIsUsb(model);
  for (const std::string& port : ports) {
    if (IsOwnTerminal(port)) {
      return usage("The port " + port +
                   " is the terminal this program runs on, not the PLC's serial port; name the "
                   "PLC's port with --port (--list-ports shows the present ports).");
    }
  }

  for (const std::string& port : ports) {
    // Checked for each port, since the set of named files depends on it; an empty answer means no
    // clash.
    if (const std::string clash = records::PathClash(NamedFilesOf(o, port)); !clash.empty()) {
      return usage(clash);
    }
  }

  // Read once for all units. Their suppliedImage is a span over these bytes, so `image` must stay
  // alive and unchanged until the workers are joined.
  ImageFile image;
  if (o.imagePath) {
    image = ReadImageFile(*o.imagePath);
    if (!image.error.empty()) return usage(image.error);
  }

  if (!o.json) {
    std::string list;
    for (const std::string& port : ports) list += (list.empty() ? "" : ", ") + port;
    const std::string over = usb ? "the devices " + list + " (in place of the USB search)"
                                 : "the serial ports " + list;
    const std::string with = o.imagePath ? "the image file " + *o.imagePath + " (" +
                                               std::to_string(image.bytes.size()) + " bytes)"
                                         : std::string("the embedded image ") +
                                               build::kImageBuildName;
    console.Err("Updating " + std::to_string(ports.size()) + " PLCs " + model + " at once over " +
                over + " with " + with + ".");
  }

  std::size_t portWidth = 0;
  for (const std::string& port : ports) {
    // Measured after TerminalText, as LiveLine pads that form and not the raw name.
    portWidth = std::max(portWidth, TerminalText(port).size());
  }
  // Json is settled first, so --json gives objects on a terminal too.
  const Style style = o.json ? Style::Json : IsTerminal(stderr) ? Style::LiveLines : Style::Lines;

  StopRequest stop;
  Board board(console, style, TerminalColumns(), stop, o.yes, portWidth);
  // Held by pointer because the operators and worker threads keep the address of their unit, which
  // must not move as the vector grows.
  std::vector<std::unique_ptr<Unit>> units;
  for (const std::string& port : ports) {
    auto unit = std::make_unique<Unit>(port, stop);
    SelectModel(unit->state, model);
    // For a USB model the state gets the USB entry in place of the port; the link provider was
    // already given the port's name by the Unit constructor.
    window::PickPort(unit->state, usb ? window::kUsbEntry : port);
    if (o.imagePath) unit->state.suppliedImage = std::span<const std::uint8_t>(image.bytes);
    unit->window = std::make_unique<UnitOperator>(board, *unit);
    // Each PLC's update leaves its own record, under the port as it was named.
    unit->recorder = std::make_unique<records::UpdateRecorder>(
        *unit->window, unit->state, std::string(kProgramName), records::kCommandLine,
        build::kVersion, o.imagePath ? *o.imagePath : std::string(build::kImageBuildName),
        HistoryPathOf(o));
    unit->recorder->SetPort(port);
    unit->clock = std::make_unique<StoppableClock>(stop);
    unit->params = BurnParams{unit->recorder.get(), &unit->state, &unit->links, unit->clock.get()};
    units.push_back(std::move(unit));
  }
  // A signal stops every update: each one's panel at that moment goes into its line and its
  // record. The watcher comes before the board's and the workers' threads, which then start
  // with the signals blocked.
  std::mutex atStopMutex;
  bool running = true;  // whether the stop still finds runs to stop
  const SignalWatcher watcher([&](int signal) {
    {
      std::lock_guard<std::mutex> lock(atStopMutex);
      if (running) {
        for (auto& u : units) {
          // Kept in the unit so that the recorded line and the one printed at the end are worded
          // from the same sample.
          u->atStop = SampleStatus(u->state);
          u->interrupted =
              u->recorder->Interrupt(SignalName(signal), InterruptedLine(signal, u->atStop));
        }
      }
    }
    // Requested after the samples are taken: a worker that saw the stop earlier could already have
    // changed its panel.
    stop.Request(signal);
  });
  board.Start(units);
  for (auto& unit : units) {
    unit->thread = std::thread([u = unit.get()] { StartBurn(&u->params); });
  }
  for (auto& unit : units) unit->thread.join();  // each run returns with its link closed
  // The board outlasts the workers, whose prompts and final messages need it. Stopping it also
  // removes the live lines before the results are printed.
  board.Stop();
  {
    // Waits for a handler in progress; a later signal then leaves `interrupted` and `atStop` alone
    // while the loop below reads them.
    std::lock_guard<std::mutex> lock(atStopMutex);
    running = false;
  }

  int succeeded = 0;
  int failed = 0;
  int interrupted = 0;
  for (auto& unit : units) {
    Unit& u = *unit;
    const std::string unkept = u.recorder->HistoryError();
    if (!unkept.empty()) console.Err(u.port + ": " + HistoryWarning(unkept));
    // Its recorder tells whether the stop came before its final message: then what the worker
    // said after it only tells of the stop.
    if (u.interrupted) {
      ++interrupted;
      const std::string line = InterruptedLine(stop.Signal(), u.atStop);
      if (o.json) {
        ResultFields fields;
        fields.result = "interrupted";
        fields.exitStatus = 128 + stop.Signal();
        fields.message = line;
        // fields.signal is a view, so the name needs a local that lives until ResultEvent has run.
        const std::string name = SignalName(stop.Signal());
        fields.signal = name;
        console.Out(WithPort(ResultEvent(fields), u.port));
      } else {
        console.Out(u.port + ": " + line);
      }
      continue;
    }
    if (!u.final) {
      ++failed;
      const std::string line =
          "The update ended without a result; run it again, and report this if it happens "
          "again.";
      if (o.json) {
        ResultFields fields;
        fields.result = "failure";
        fields.exitStatus = kExitFailure;
        fields.message = line;
        console.Out(WithPort(ResultEvent(fields), u.port));
      } else {
        console.Out(u.port + ": " + line);
      }
      continue;
    }
    const bool success = u.final->kind == MessageKind::Success;
    (success ? succeeded : failed) += 1;
    const std::string& failure = u.final->reason;
    // The reason has two meanings: for an OpenFailure it tells why the link did not open and also
    // goes into the JSON; with any other kind it tells of a failed reopening after a prompt and is
    // written by Err alone.
    const bool cannotOpen = u.final->kind == MessageKind::OpenFailure;
    if (o.json) {
      ResultFields fields;
      fields.result = success ? "success" : "failure";
      fields.exitStatus = success ? kExitSuccess : kExitFailure;
      fields.message = u.final->text;
      fields.caption = u.final->caption;
      fields.hasIcon = true;
      fields.icon = u.final->icon;
      if (cannotOpen) fields.reason = failure;
      console.Out(WithPort(ResultEvent(fields), u.port));
    } else {
      console.Out(u.port + ": " + u.final->text);
    }
    if (cannotOpen) {
      console.Err(u.port + ": " + failure);
    } else if (!failure.empty()) {
      console.Err(u.port + ": The link could not be opened again after the prompt: " + failure);
    }
  }

  // An interruption outranks a failure: one of each under SIGINT, which is 2, gives 130 and not
  // kExitFailure.
  const int status = interrupted > 0 ? 128 + stop.Signal()
                     : failed > 0    ? kExitFailure
                                     : kExitSuccess;
  if (o.json) {
    std::string summary = "{\"event\":\"summary\",\"succeeded\":" + std::to_string(succeeded) +
                          ",\"failed\":" + std::to_string(failed);
    if (interrupted > 0) summary += ",\"interrupted\":" + std::to_string(interrupted);
    summary += ",\"exitStatus\":" + std::to_string(status) + "}";
    console.Out(summary);
  } else {
    std::string summary = std::to_string(succeeded) + " succeeded, " + std::to_string(failed) +
                          " failed";
    // Named only when it happened, so a run without a stop ends with two counts, such as "2
    // succeeded, 1 failed".
    if (interrupted > 0) summary += ", " + std::to_string(interrupted) + " interrupted";
    console.Out(summary);
  }
  return status;
}

}  // namespace norvane::cli
