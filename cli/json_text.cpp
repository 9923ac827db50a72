#include "cli/json_text.h"

#include <cstdio>

namespace norvane::cli {

namespace {

std::string Member(std::string_view name, const std::string& value) {
  return JsonString(name) + ":" + value;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Messages are ASCII; anything else (a file name, a system reason) is escaped byte by
        // byte, so that the output is always valid JSON whatever the bytes are.
        if (byte < 0x20 || byte >= 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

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
