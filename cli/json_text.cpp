#include "cli/json_text.h"


namespace norvane::cli {

namespace {

using text::JsonString;

std::string Member(std::string_view name, const std::string& value) {
  return JsonString(name) + ":" + value;
}

}  // namespace

std::string StatusEvent(const StatusSample& s) {
  return "{" + Member("event", JsonString("status")) + "," +
         Member("phase", JsonString(PhaseName(s.phase))) + "," +
         Member("progress", std::to_string(s.progress)) + "," +
         Member("errCounter", std::to_string(s.errCounter)) + "," +
         Member("totalErrCounter", std::to_string(s.totalErrCounter)) + "," +
         Member("elapsedTime", std::to_string(s.elapsed)) + "}";
}

std::string PromptEvent(std::string_view text, std::string_view caption) {
  return "{" + Member("event", JsonString("prompt")) + "," + Member("message", JsonString(text)) +
         "," + Member("caption", JsonString(caption)) + "}";
}

std::string ResultEvent(const ResultFields& f) {
  std::string out = "{" + Member("event", JsonString("result")) + "," +
                    Member("result", JsonString(f.result)) + "," +
                    Member("exitStatus", std::to_string(f.exitStatus)) + "," +
                    Member("message", JsonString(f.message));
  if (!f.caption.empty()) out += "," + Member("caption", JsonString(f.caption));
  if (f.hasIcon) {
    out += "," + Member("icon", JsonString(f.icon == MessageIcon::Error ? "error" : "information"));
  }
  if (!f.reason.empty()) out += "," + Member("reason", JsonString(f.reason));
  if (!f.signal.empty()) out += "," + Member("signal", JsonString(f.signal));
  return out + "}";
}

}  // namespace norvane::cli
