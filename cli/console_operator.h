// The command line as the worker's window for one PLC of a run: prompts are answered on the
// terminal (Enter, or at once with --yes), one at a time however many PLCs ask, and the final
// message (with its kind and the open failure's reason) is kept for the end of the run. Once a
// stop is requested a prompt no longer waits for the operator.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/interrupt.h"
#include "cli/progress_reporter.h"
#include "engine/operator.h"

namespace norvane::cli {

// What the PLCs of a run share for their prompts.
struct PromptDesk {
  Console& console;
  frontend::RunStop& stop;
  bool answerAtOnce;  // --yes
  bool json;
  std::mutex turn;  // held by the prompt that is shown; the others wait for it
};

class ConsoleOperator final : public Operator {
 public:
  // `plc` is the PLC as `reporter` follows it; its label heads the prompts' lines.
  // `answeredAround`: the operator wrapped around this one answers the prompts; they are told
  // at once, none waiting for another's turn, and nobody is asked for Enter.
  ConsoleOperator(PromptDesk& desk, ProgressReporter& reporter, PlcProgress& plc, std::string label,
                  bool answeredAround = false);

  void EnableStart(bool) override {}  // a command line has no Start control to grey out
  void StopSecondsTimer() override;
  void ShowMessage(const OperatorMessage& message) override;

  // The last message that was not a prompt; the worker shows exactly one per run.
  const std::optional<OperatorMessage>& FinalMessage() const { return final_; }

 private:
  void AskOperator(const std::string& text, const std::string& caption);
  void Say(const std::string& line);  // a line of the prompt on stderr, under the label

  PromptDesk& desk_;
  ProgressReporter& reporter_;
  PlcProgress& plc_;
  const std::string label_;
  const bool answeredAround_;
  std::optional<OperatorMessage> final_;
};

}  // namespace norvane::cli
