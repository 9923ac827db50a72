// The end of a run: each PLC's outcome on stdout (the final message, or the line of an
// interrupted update), what stderr adds to it, a summary after a run of several, and the exit
// status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/status_text.h"
#include "engine/operator.h"

namespace norvane::cli {

// How one PLC's update ended.
struct PlcOutcome {
  std::string label;                     // its port in a labelled run; empty in a run of one
  std::optional<OperatorMessage> final;  // the worker's final message
  // The stop came before the final message, and the record says so: what the worker said
  // after it only tells of the stop.
  bool interrupted = false;
  StatusSample atStop;       // the panel when the stop was asked for
  std::string stopLine;      // an interrupted update's line, as its record has it
  std::string historyError;  // why its record could not be kept; empty when it was
  // --identify: what the look found, as its line and its JSON object (both name the port).
  struct Identified {
    std::string line;
    std::string object;
    bool mayWrite = false;
  };
  std::optional<Identified> identified;
};

struct RunResult {
  int exitStatus = 0;
  // A run of one: its outcome in words, for stderr should stdout not take it; empty when the
  // outcome is on stderr already, and in a run of several.
  std::string outcome;
};

// Says, on stderr, that the PLC's record could not be kept (nothing when it was). A run of one
// says it as soon as its run has ended; ReportOutcomes says it for each PLC of a run of several.
void SayUnkeptRecord(Console& console, const PlcOutcome& outcome);

enum class OutcomeEnd { Succeeded, Failed, Interrupted };

struct OutcomeTally {
  int succeeded = 0;
  int failed = 0;
  int interrupted = 0;
  void Count(OutcomeEnd end);
  // 128 + `stopSignal` when any update was interrupted, else 1 when any failed, else 0.
  int ExitStatus(int stopSignal) const;
};

// Reports one PLC's outcome as ReportOutcomes does each one of a run of several (`labelled`),
// as soon as its update has ended (a station's). `reasonTold`: the reason of its final message
// was told already (a station's slot event), and stderr does not repeat it.
OutcomeEnd ReportOutcome(Console& console, const PlcOutcome& outcome, int stopSignal, bool json,
                         bool labelled, bool reasonTold = false);
// The summary line (or object) of a run of several: "n succeeded, n failed", with
// ", n interrupted" when any was or `withInterrupted` asks for it always.
void ReportSummary(Console& console, const OutcomeTally& tally, int exitStatus, bool json,
                   bool withInterrupted);

// Reports the outcomes in order; `stopSignal` is the signal that stopped the run (0 for none),
// `json` the --json form, `labelled` a run of several (which ends with a summary). Exit status:
// 128 + the signal when any update was interrupted, else 1 when any failed, else 0.
RunResult ReportOutcomes(Console& console, const std::vector<PlcOutcome>& outcomes, int stopSignal,
                         bool json, bool labelled);

}  // namespace norvane::cli
