#include "cli/console_operator.h"

#include "cli/json_text.h"

namespace norvane::cli {

ConsoleOperator::ConsoleOperator(Console& console, ProgressReporter& reporter,
                                 StopRequest& stop, bool answerAtOnce, bool json)
    : console_(console), reporter_(reporter), stop_(stop), answerAtOnce_(answerAtOnce),
      json_(json) {}

void ConsoleOperator::StopSecondsTimer() { reporter_.StopSecondsTimer(); }

void ConsoleOperator::ShowMessage(const OperatorMessage& message) {
  if (!IsFinal(message.kind)) {
    AskOperator(message.text, message.caption);
    return;
  }
  reporter_.Freeze();
  final_ = message;
}

void ConsoleOperator::AskOperator(const std::string& text, const std::string& caption) {
  if (stop_.Requested()) return;  // nobody is to act on the PLC for a run that is ending
  reporter_.SetPromptOpen(true);
  if (json_) {
    console_.Out(PromptEvent(text, caption));
  } else {
    console_.Err(caption + ": " + text);
  }
  if (answerAtOnce_) {
    if (!json_) console_.Err("(--yes: going on at once)");
  } else {
    if (!json_) console_.ErrPartial("Press Enter to continue. ");
    switch (ReadOperatorLine(stop_)) {
      case LineRead::Line: break;
      case LineRead::Ended:
        // Nobody can answer any more (input closed); the box has only OK, so go on as OK would.
        console_.Err("");
        console_.Err("The input has ended; going on as if Enter had been pressed.");
        break;
      case LineRead::Stopped:
        if (!json_) console_.Err("");  // ends the waiting prompt's line
        break;
    }
  }
  reporter_.SetPromptOpen(false);
}

}  // namespace norvane::cli
