/*
 * Reports how each PLC's update or look ended and reduces a run to a tally and an exit status. An
 * outcome goes through Write, which chooses between a look, an interruption, a missing result and
 * a final message, and returns how it ended; the caller counts that, and the summary and exit
 * status follow from the counts and the stop signal. The writer keeps nothing between outcomes, so
 * a run can be reported in one pass or PLC by PLC as each ends, with the tally held by the caller.
 */
#include "cli/run_outcome.h"

#include "cli/exit_status.h"
#include "cli/history_command.h"
#include "cli/interrupt.h"
#include "cli/json_text.h"
#include "cli/plc_label.h"

namespace norvane::cli {

namespace {

using End = OutcomeEnd;
using Tally = OutcomeTally;

// Follows "Identify INTERRUPTED by" and the signal's name, hence the colon at its start.
constexpr char kIdentifyInterrupted[] = ": the look was stopped; nothing was written to the PLC.";

constexpr char kNoResult[] =
    "The update ended without a result; run it again, and report this if it happens again.";

// Holds the two choices that shape every report: JSON or plain text, and whether the PLC is named.
// The methods hand the outcome's text back through `words`, which stays as the caller passed it
// when there was no result.
class OutcomeWriter {
 public:
  OutcomeWriter(Console& console, bool json, bool labelled)
      : console_(console), json_(json), labelled_(labelled) {}

  // --identify: the PLC's line or object, or that the look was stopped before it ended.
  End Identified(const PlcOutcome& o, int stopSignal, std::string& words) {
    // Tested before the line and object are used: a stopped look is told by the signal, whatever
    // it had found until then.
    if (o.interrupted) {
      Interrupted(o, stopSignal,
                  "Identify INTERRUPTED by " + SignalName(stopSignal) + kIdentifyInterrupted,
                  words);
      return End::Interrupted;
    }
    words = o.identified->line;
    console_.Out(json_ ? o.identified->object : o.identified->line);
    return o.identified->mayWrite ? End::Succeeded : End::Failed;
  }

  // The order of the tests decides the ending. A look is settled first, so it never warns about a
  // record; an interruption outranks a final message that is also present, since that message only
  // tells of the stop.
  End Write(const PlcOutcome& o, int stopSignal, std::string& words, bool reasonTold = false) {
    if (o.identified) return Identified(o, stopSignal, words);
    if (labelled_) SayUnkeptRecord(console_, o);
    if (o.interrupted) {
      Interrupted(o, stopSignal, o.stopLine, words);
      return End::Interrupted;
    }
    if (!o.final) {
      NoResult(o);
      return End::Failed;
    }
    words = o.final->text;
    return Final(o.label, *o.final, reasonTold) ? End::Succeeded : End::Failed;
  }

  // `withInterrupted` counts only for updates: with 2 succeeded, 1 failed and 0 interrupted it
  // adds ", 0 interrupted", or the JSON key with 0. The summary of a look names the interrupted
  // ones only when there are some.
  void Summary(const Tally& t, int status, bool identify, bool withInterrupted) {
    if (identify) {
      if (json_) {
        text::Json summary;
        summary["event"] = "summary";
        summary["mayWrite"] = t.succeeded;
        summary["mayNotWrite"] = t.failed;
        if (t.interrupted > 0) summary["interrupted"] = t.interrupted;
        summary["exitStatus"] = status;
        console_.Out(JsonText(summary));
      } else {
        std::string summary = std::to_string(t.succeeded) + " may take the image, " +
                              std::to_string(t.failed) + " may not";
        if (t.interrupted > 0) summary += ", " + std::to_string(t.interrupted) + " interrupted";
        console_.Out(summary);
      }
      return;
    }
    if (json_) {
      text::Json summary;
      summary["event"] = "summary";
      summary["succeeded"] = t.succeeded;
      summary["failed"] = t.failed;
      if (withInterrupted || t.interrupted > 0) summary["interrupted"] = t.interrupted;
      summary["exitStatus"] = status;
      console_.Out(JsonText(summary));
    } else {
      std::string summary = std::to_string(t.succeeded) + " succeeded, " +
                            std::to_string(t.failed) + " failed";
      if (withInterrupted || t.interrupted > 0) {
        summary += ", " + std::to_string(t.interrupted) + " interrupted";
      }
      console_.Out(summary);
    }
  }

 private:
  // A run stopped by `signal` before its end: `line` says so, as a line or in a result object.
  void Interrupted(const PlcOutcome& o, int signal, const std::string& line, std::string& words) {
    words = line;
    if (json_) {
      ResultFields fields;
      fields.result = "interrupted";
      // The PLC's own status, by the same rule as the whole run's: 130 for SIGINT, which is signal
      // 2.
      fields.exitStatus = ExitStatusForSignal(signal);
      fields.message = line;
      const std::string name = SignalName(signal);
      fields.signal = name;
      console_.Out(LabelledObject(o.label, ResultEvent(fields)));
    } else {
      console_.Out(LabelledLine(o.label, line));
    }
  }

  // The run of one tells it on stderr only, as a problem of the program rather than a result.
  void NoResult(const PlcOutcome& o) {
    // Tested before `json_`, so a run of one gets no result object on stdout even with --json.
    // `words` stays empty here, which tells the caller that stderr has the outcome already.
    if (!labelled_) {
      console_.Err(kNoResult);
    } else if (json_) {
      ResultFields fields;
      fields.result = "failure";
      fields.exitStatus = kExitFailure;
      fields.message = kNoResult;
      console_.Out(LabelledObject(o.label, ResultEvent(fields)));
    } else {
      console_.Out(LabelledLine(o.label, kNoResult));
    }
  }

  // Returns whether it was the success message.
  bool Final(const std::string& label, const OperatorMessage& final, bool reasonTold) {
    // The message's kind alone decides success, and with it the exit status; the icon is only
    // passed on in the object.
    const bool success = final.kind == MessageKind::Success;
    const bool cannotOpen = final.kind == MessageKind::OpenFailure;
    if (json_) {
      ResultFields fields;
      fields.result = success ? "success" : "failure";
      fields.exitStatus = success ? kExitSuccess : kExitFailure;
      fields.message = final.text;
      fields.caption = final.caption;
      fields.hasIcon = true;
      fields.icon = final.icon;
      fields.reason = final.reason;  // as the record has it
      console_.Out(LabelledObject(label, ResultEvent(fields)));
    } else {
      console_.Out(LabelledLine(label, final.text));
    }
    // A link that could not be opened at all has its reason told as it stands, and `reasonTold` is
    // not asked. For the other kinds a reason is optional, and is left out when the caller has
    // told it.
    if (cannotOpen) {
      console_.Err(LabelledLine(label, final.reason));
    } else if (!final.reason.empty() && !reasonTold) {
      // The link could not be opened again after the reconnect prompt: the handshake that
      // followed had no line to talk over.
      console_.Err(LabelledLine(label, "The link could not be opened again after the prompt: " +
                                           final.reason));
    }
    return success;
  }

  Console& console_;
  const bool json_;
  const bool labelled_;
};

}  // namespace

void SayUnkeptRecord(Console& console, const PlcOutcome& outcome) {
  if (outcome.historyError.empty()) return;
  console.Err(LabelledLine(outcome.label, HistoryWarning(outcome.historyError)));
}

// Each outcome must be counted once, as the summary's numbers and the exit status rest on these
// counters.
void OutcomeTally::Count(OutcomeEnd end) {
  switch (end) {
    case End::Succeeded: ++succeeded; break;
    case End::Failed: ++failed; break;
    case End::Interrupted: ++interrupted; break;
  }
}

// An interruption outweighs a failure: 3 succeeded, 1 failed and 1 interrupted by signal 15 give
// 143, not 1. With nothing interrupted `stopSignal` plays no part, so a stop that came after every
// update had ended leaves 0 or 1.
int OutcomeTally::ExitStatus(int stopSignal) const {
  return interrupted > 0 ? ExitStatusForSignal(stopSignal)
         : failed > 0    ? kExitFailure
                         : kExitSuccess;
}

// The outcome's words are dropped here; the caller gets only the ending, and must count it for
// ReportSummary.
OutcomeEnd ReportOutcome(Console& console, const PlcOutcome& outcome, int stopSignal, bool json,
                         bool labelled, bool reasonTold) {
  std::string words;
  return OutcomeWriter(console, json, labelled).Write(outcome, stopSignal, words, reasonTold);
}

// The `true` for labelled has no effect on a summary, which names no PLC.
void ReportSummary(Console& console, const OutcomeTally& t, int exitStatus, bool json,
                   bool withInterrupted) {
  OutcomeWriter(console, json, true).Summary(t, exitStatus, false, withInterrupted);
}

RunResult ReportOutcomes(Console& console, const std::vector<PlcOutcome>& outcomes, int stopSignal,
                         bool json, bool labelled) {
  OutcomeWriter writer(console, json, labelled);
  OutcomeTally tally;
  RunResult result;
  for (const PlcOutcome& o : outcomes) {
    std::string words;
    tally.Count(writer.Write(o, stopSignal, words));
    // Kept only for a run of one, where this loop passes once; with more outcomes the last would
    // replace the others.
    if (!labelled) result.outcome = words;
  }
  result.exitStatus = tally.ExitStatus(stopSignal);
  // The first outcome speaks for all, so a run must be all looks or all updates. An empty list
  // counts as updates: labelled, it ends with "0 succeeded, 0 failed" and status 0.
  const bool identify = !outcomes.empty() && outcomes.front().identified.has_value();
  if (labelled) writer.Summary(tally, result.exitStatus, identify, false);
  return result;
}

}  // namespace norvane::cli
