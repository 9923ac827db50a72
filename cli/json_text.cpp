#include "cli/json_text.h"

namespace norvane::cli {

text::Json StatusEvent(const StatusSample& s) {
  text::Json out;
  out["event"] = "status";
  out["phase"] = PhaseName(s.phase);
  out["progress"] = s.progress;
  out["errCounter"] = s.errCounter;
  out["totalErrCounter"] = s.totalErrCounter;
  out["elapsedTime"] = s.elapsed;
  return out;
}

text::Json PromptEvent(std::string_view message, std::string_view caption) {
  text::Json out;
  out["event"] = "prompt";
  out["message"] = message;
  out["caption"] = caption;
  return out;
}

text::Json ResultEvent(const ResultFields& f) {
  text::Json out;
  out["event"] = "result";
  out["result"] = f.result;
  out["exitStatus"] = f.exitStatus;
  out["message"] = f.message;
  if (!f.caption.empty()) out["caption"] = f.caption;
  if (f.hasIcon) out["icon"] = f.icon == MessageIcon::Error ? "error" : "information";
  if (!f.reason.empty()) out["reason"] = f.reason;
  if (!f.signal.empty()) out["signal"] = f.signal;
  return out;
}

}  // namespace norvane::cli
