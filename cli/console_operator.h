// The command line as the worker's window: prompts are answered on the terminal (Enter, or at
// once with --yes), the final message (with its kind and the open failure's reason) is kept
// for the end of the run. Once a stop is requested
// a prompt no longer waits for the operator.
#pragma once

#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/interrupt.h"
#include "cli/progress_reporter.h"
#include "engine/worker/operator.h"

namespace norvane::cli {

using ShownMessage = OperatorMessage;

class ConsoleOperator final : public Operator {
 public:
  ConsoleOperator(Console& console, ProgressReporter& reporter, StopRequest& stop,
                  bool answerAtOnce, bool json);

  void EnableStart(bool) override {}  // a command line has no Start control to grey out
  void StopSecondsTimer() override;
  void ShowMessage(const OperatorMessage& message) override;

  // The last message that was not a prompt; the worker shows exactly one per run.
  const std::optional<ShownMessage>& FinalMessage() const { return final_; }

 private:
  void AskOperator(const std::string& text, const std::string& caption);

  Console& console_;
  ProgressReporter& reporter_;
  StopRequest& stop_;
  const bool answerAtOnce_;
  const bool json_;
  std::optional<ShownMessage> final_;
};

}  // namespace norvane::cli
