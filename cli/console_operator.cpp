#include "cli/console_operator.h"

#include "cli/json_text.h"

namespace norvane::cli {

ConsoleOperator::ConsoleOperator(Console& console, ProgressReporter& reporter,
                                 std::istream& input, bool answerAtOnce, bool json)
    : console_(console), reporter_(reporter), input_(input), answerAtOnce_(answerAtOnce),
      json_(json) {}

void ConsoleOperator::StopSecondsTimer() { reporter_.StopSecondsTimer(); }

void ConsoleOperator::ShowMessage(const std::string& text, const std::string& caption,
                                  MessageIcon icon) {
  // The worker's boxes: a failure is always final; an information box is a reconnect prompt
  // while the seconds timer still runs, and the success message once the worker has stopped it.
  const bool prompt = icon == MessageIcon::Information && reporter_.SecondsTimerRunning();
  if (prompt) {
    AskOperator(text, caption);
    return;
  }
  reporter_.Freeze();
  final_ = ShownMessage{text, caption, icon};
}

void ConsoleOperator::AskOperator(const std::string& text, const std::string& caption) {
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
    std::string line;
    if (!std::getline(input_, line)) {
      // Nobody can answer any more (input closed); the box has only OK, so go on as OK would.
      console_.Err("");
      console_.Err("The input has ended; going on as if Enter had been pressed.");
    }
  }
  reporter_.SetPromptOpen(false);
}

}  // namespace norvane::cli
