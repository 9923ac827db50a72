#include "records/history.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <variant>

namespace norvane::records {

namespace {

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", byte);
          out += escape;
        } else {
          out += c;  // UTF-8 passes as it is
        }
    }
  }
  out += '"';
}

using Value = std::variant<std::string, double, bool>;

// A flat JSON object of strings, numbers and booleans: what HistoryLine writes.
class FlatObjectReader {
 public:
  explicit FlatObjectReader(std::string_view text) : t_(text) {}

  std::optional<std::map<std::string, Value>> Read() {
    std::map<std::string, Value> members;
    Space();
    if (!Take('{')) return std::nullopt;
    Space();
    if (Take('}')) return End(members);
    for (;;) {
      Space();
      std::string key;
      if (!String(key)) return std::nullopt;
      Space();
      if (!Take(':')) return std::nullopt;
      Space();
      Value value;
      if (!ValueAt(value)) return std::nullopt;
      members[key] = value;
      Space();
      if (Take(',')) continue;
      if (Take('}')) return End(members);
      return std::nullopt;
    }
  }

 private:
  std::optional<std::map<std::string, Value>> End(std::map<std::string, Value>& members) {
    Space();
    if (at_ != t_.size()) return std::nullopt;
    return members;
  }
  void Space() {
    while (at_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[at_]))) ++at_;
  }
  bool Take(char c) {
    if (at_ < t_.size() && t_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (t_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (at_ < t_.size()) {
      const char c = t_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= t_.size()) return false;
      const char e = t_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (at_ + 4 > t_.size()) return false;
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = t_[at_++];
            if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
            code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                          ? h - '0'
                                                          : std::tolower(h) - 'a' + 10);
          }
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          }
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool ValueAt(Value& value) {
    if (at_ >= t_.size()) return false;
    if (t_[at_] == '"') {
      std::string s;
      if (!String(s)) return false;
      value = s;
      return true;
    }
    if (Word("true")) {
      value = true;
      return true;
    }
    if (Word("false")) {
      value = false;
      return true;
    }
    const std::size_t begin = at_;
    while (at_ < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[at_])) ||
                               t_[at_] == '-' || t_[at_] == '+' || t_[at_] == '.' ||
                               t_[at_] == 'e' || t_[at_] == 'E')) {
      ++at_;
    }
    if (at_ == begin) return false;
    const std::string number(t_.substr(begin, at_ - begin));
    char* stop = nullptr;
    const double d = std::strtod(number.c_str(), &stop);
    if (stop != number.c_str() + number.size() || !std::isfinite(d)) return false;
    value = d;
    return true;
  }

  std::string_view t_;
  std::size_t at_ = 0;
};

}  // namespace

std::string HistoryLine(const HistoryRecord& r) {
  std::string out = "{";
  auto key = [&out](std::string_view name) {
    if (out.size() > 1) out += ',';
    AppendJsonString(out, name);
    out += ':';
  };
  key("start"); AppendJsonString(out, r.start);
  key("end"); AppendJsonString(out, r.end);
  key("program"); AppendJsonString(out, r.program);
  key("version"); AppendJsonString(out, r.version);
  key("host"); AppendJsonString(out, r.host);
  key("port"); AppendJsonString(out, r.port);
  key("model"); AppendJsonString(out, r.model);
  key("plc_model"); AppendJsonString(out, r.plcModel);
  key("plc_version"); AppendJsonString(out, r.plcVersion);
  key("image"); AppendJsonString(out, r.image);
  key("image_length"); out += std::to_string(r.imageLength);
  key("image_sha256"); AppendJsonString(out, r.imageSha256);
  key("message"); AppendJsonString(out, r.message);
  key("success"); out += r.success ? "true" : "false";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", r.elapsedSeconds);
  key("elapsed_seconds"); out += seconds;
  key("retries"); out += std::to_string(r.retries);
  key("exchange_failures"); out += std::to_string(r.exchangeFailures);
  if (r.Interrupted()) {
    key("interrupted"); AppendJsonString(out, r.interrupted);
    key("phase"); AppendJsonString(out, r.phase);
    key("progress"); out += std::to_string(r.progress);
  }
  out += "}\n";
  return out;
}

std::optional<HistoryRecord> ParseHistoryLine(std::string_view line) {
  const auto members = FlatObjectReader(line).Read();
  if (!members) return std::nullopt;
  HistoryRecord r;
  bool complete = true;
  auto text = [&](const char* name, std::string& into) {
    const auto it = members->find(name);
    if (it == members->end() || !std::holds_alternative<std::string>(it->second)) {
      complete = false;
      return;
    }
    into = std::get<std::string>(it->second);
  };
  auto number = [&](const char* name) -> double {
    const auto it = members->find(name);
    if (it == members->end() || !std::holds_alternative<double>(it->second)) {
      complete = false;
      return 0;
    }
    return std::get<double>(it->second);
  };
  text("start", r.start);
  text("end", r.end);
  text("program", r.program);
  text("version", r.version);
  text("host", r.host);
  text("port", r.port);
  text("model", r.model);
  // Kept since the records name what the PLC reported; older records lack them.
  auto optionalText = [&](const char* name, std::string& into) {
    const auto it = members->find(name);
    if (it == members->end()) return;
    if (!std::holds_alternative<std::string>(it->second)) {
      complete = false;
      return;
    }
    into = std::get<std::string>(it->second);
  };
  optionalText("plc_model", r.plcModel);
  optionalText("plc_version", r.plcVersion);
  text("image", r.image);
  r.imageLength = static_cast<std::uint64_t>(number("image_length"));
  text("image_sha256", r.imageSha256);
  text("message", r.message);
  const auto success = members->find("success");
  if (success == members->end() || !std::holds_alternative<bool>(success->second)) {
    complete = false;
  } else {
    r.success = std::get<bool>(success->second);
  }
  r.elapsedSeconds = number("elapsed_seconds");
  r.retries = static_cast<std::int64_t>(number("retries"));
  r.exchangeFailures = static_cast<std::int64_t>(number("exchange_failures"));
  // Only a stopped update's record has these three (a record without them ran to its end).
  if (members->count("interrupted") != 0) {
    text("interrupted", r.interrupted);
    text("phase", r.phase);
    const double progress = number("progress");
    if (r.interrupted.empty() || !(progress >= 0 && progress <= 100)) complete = false;
    else r.progress = static_cast<std::int32_t>(progress);
  }
  if (!complete) return std::nullopt;
  return r;
}

std::string UtcText(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace norvane::records
