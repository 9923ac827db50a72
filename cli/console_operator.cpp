#include "cli/console_operator.h"

#include <utility>

#include "cli/json_text.h"
#include "cli/plc_label.h"
#include "text/terminal_text.h"

namespace norvane::cli {

ConsoleOperator::ConsoleOperator(PromptDesk& desk, ProgressReporter& reporter, PlcProgress& plc,
                                 std::string label, bool answeredAround)
    : desk_(desk),
      reporter_(reporter),
      plc_(plc),
      label_(std::move(label)),
      answeredAround_(answeredAround) {}

void ConsoleOperator::StopSecondsTimer() { reporter_.StopSecondsTimer(plc_); }

void ConsoleOperator::ShowMessage(const OperatorMessage& message) {
  if (!IsFinal(message.kind)) {
    AskOperator(message.text, message.caption);
    return;
  }
  reporter_.Freeze(plc_, message);
  final_ = message;
}

void ConsoleOperator::Say(const std::string& line) {
  desk_.console.Err(LabelledLine(label_, line));
}

void ConsoleOperator::AskOperator(const std::string& text, const std::string& caption) {
  if (answeredAround_) {
    // Told like any other prompt; the operator around this one answers it (a station's slot,
    // by its cable), so the PLCs wait at the same time, none for another's turn.
    if (desk_.stop.Requested()) return;
    if (desk_.json) {
      desk_.console.Out(LabelledObject(label_, PromptEvent(text, caption)));
    } else {
      Say(caption + ": " + text);
    }
    return;
  }
  std::lock_guard<std::mutex> turn(desk_.turn);
  if (desk_.stop.Requested()) return;  // nobody is to act on a PLC of a run that is ending
  reporter_.SetPromptOpen(true);
  Console& console = desk_.console;
  const bool json = desk_.json;
  if (json) {
    console.Out(LabelledObject(label_, PromptEvent(text, caption)));
  } else {
    Say(caption + ": " + text);
  }
  if (desk_.answerAtOnce) {
    if (!json) Say("(--yes: going on at once)");
  } else {
    // Unlike a whole line, the partial one is written as it is: its port is made safe here.
    if (!json) {
      console.ErrPartial(LabelledLine(text::TerminalText(label_), "Press Enter to continue. "));
    }
    switch (ReadOperatorLine(desk_.stop)) {
      case LineRead::Line: break;
      case LineRead::Ended:
        // Nobody can answer any more (input closed); the box has only OK, so go on as OK would.
        console.Err("");
        Say("The input has ended; going on as if Enter had been pressed.");
        break;
      case LineRead::Stopped:
        if (!json) console.Err("");  // ends the waiting prompt's line
        break;
    }
  }
  reporter_.SetPromptOpen(false);
}

}  // namespace norvane::cli
