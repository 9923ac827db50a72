// The desktop program's history and trace: each update through the window appends its record
// (records/update_recorder.h) before its final box is shown, and the final message goes into
// the trace when one is kept. A record that cannot be kept is said in a warning box of its own
// once the run has ended (its final box closed, the window idle again): the technician who
// pressed OK is still at the window, and the final message itself stays as it is. A run stopped
// by a close of the window or a signal is kept as interrupted when the stop is asked for; a
// record of it that cannot be kept is said on stderr, the window being gone by then.
#pragma once

#include <string>

#include "app/qt/main_window.h"
#include "link/trace/trace_sink.h"
#include "records/update_recorder.h"

namespace norvane {

class WindowHistory {
 public:
  // Lives as long as `window`'s runs: the window's runEnded reaches it.
  // Puts the recorder between `window` and its runs; `trace` may be null (no trace kept).
  WindowHistory(MainWindow& window, std::string historyPath, trace::TraceSink* trace);

  // The warning box's caption and the start of its text.
  static constexpr const char* kWarningCaption = "History";
  static constexpr const char* kWarningStart = "This update is not in the history: ";

 private:
  records::UpdateRecorder& recorder_;  // the window's
};

}  // namespace norvane
