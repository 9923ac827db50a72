#include "records/history.h"

#include <cstdio>
#include <ctime>
#include <initializer_list>

#include "text/flat_json_reader.h"
#include "text/json_string.h"

namespace norvane::records {

using text::FlatValue;
using text::FlatObject;
using text::AppendJsonString;
using text::ReadFlatObject;

namespace {

// The members of a record. The keys are in lower camel case, as the command line's --json
// objects have theirs; histories written before carried some in snake case, which are still
// read (the first key is the one written).
struct Keys {
  const char* current;
  const char* earlier;
};
constexpr Keys kPlcModel{"plcModel", "plc_model"};
constexpr Keys kPlcVersion{"plcVersion", "plc_version"};
constexpr Keys kImageLength{"imageLength", "image_length"};
constexpr Keys kImageSha256{"imageSha256", "image_sha256"};
constexpr Keys kElapsedSeconds{"elapsedSeconds", "elapsed_seconds"};
constexpr Keys kExchangeFailures{"exchangeFailures", "exchange_failures"};

// The value under the first of `keys` that the record has; null when it has none of them.
const FlatValue* Member(const FlatObject& members, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = members.find(std::string_view(key));
    if (it != members.end()) return &it->second;
  }
  return nullptr;
}

const FlatValue* Member(const FlatObject& members, Keys keys) {
  return Member(members, {keys.current, keys.earlier});
}

}  // namespace

std::string HistoryLine(const HistoryRecord& r) {
  std::string out = "{";
  auto key = [&out](std::string_view name) {
    if (out.size() > 1) out += ',';
    AppendJsonString(out, name);
    out += ':';
  };
  auto text = [&](std::string_view name, const std::string& value) {
    key(name);
    AppendJsonString(out, value);
  };
  text("start", r.start);
  text("end", r.end);
  text("program", r.program);
  if (!r.frontEnd.empty()) text("frontEnd", r.frontEnd);
  text("version", r.version);
  text("host", r.host);
  text("port", r.port);
  text("model", r.model);
  text(kPlcModel.current, r.plcModel);
  text(kPlcVersion.current, r.plcVersion);
  text("image", r.image);
  key(kImageLength.current);
  out += std::to_string(r.imageLength);
  text(kImageSha256.current, r.imageSha256);
  text("message", r.message);
  if (!r.reason.empty()) text("reason", r.reason);
  key("success");
  out += r.success ? "true" : "false";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", r.elapsedSeconds);
  key(kElapsedSeconds.current);
  out += seconds;
  key("retries");
  out += std::to_string(r.retries);
  key(kExchangeFailures.current);
  out += std::to_string(r.exchangeFailures);
  if (r.Interrupted()) {
    text("interrupted", r.interrupted);
    text("phase", r.phase);
    key("progress");
    out += std::to_string(r.progress);
  }
  out += "}\n";
  return out;
}

std::optional<HistoryRecord> ParseHistoryLine(std::string_view line) {
  const auto members = ReadFlatObject(line);
  if (!members) return std::nullopt;
  HistoryRecord r;
  bool complete = true;
  auto text = [&](const FlatValue* value, std::string& into, bool required = true) {
    if (value == nullptr && !required) return;
    if (value == nullptr || !std::holds_alternative<std::string>(*value)) {
      complete = false;
      return;
    }
    into = std::get<std::string>(*value);
  };
  auto number = [&](const FlatValue* value) -> double {
    if (value == nullptr || !std::holds_alternative<double>(*value)) {
      complete = false;
      return 0;
    }
    return std::get<double>(*value);
  };
  text(Member(*members, {"start"}), r.start);
  text(Member(*members, {"end"}), r.end);
  text(Member(*members, {"program"}), r.program);
  text(Member(*members, {"frontEnd"}), r.frontEnd, false);
  text(Member(*members, {"version"}), r.version);
  text(Member(*members, {"host"}), r.host);
  text(Member(*members, {"port"}), r.port);
  text(Member(*members, {"model"}), r.model);
  // What the PLC reported; records from before it was kept have none.
  text(Member(*members, kPlcModel), r.plcModel, false);
  text(Member(*members, kPlcVersion), r.plcVersion, false);
  text(Member(*members, {"image"}), r.image);
  r.imageLength = static_cast<std::uint64_t>(number(Member(*members, kImageLength)));
  text(Member(*members, kImageSha256), r.imageSha256);
  text(Member(*members, {"message"}), r.message);
  text(Member(*members, {"reason"}), r.reason, false);
  const FlatValue* success = Member(*members, {"success"});
  if (success == nullptr || !std::holds_alternative<bool>(*success)) {
    complete = false;
  } else {
    r.success = std::get<bool>(*success);
  }
  r.elapsedSeconds = number(Member(*members, kElapsedSeconds));
  r.retries = static_cast<std::int64_t>(number(Member(*members, {"retries"})));
  r.exchangeFailures = static_cast<std::int64_t>(number(Member(*members, kExchangeFailures)));
  // Only a stopped update's record has these three (a record without them ran to its end).
  if (const FlatValue* interrupted = Member(*members, {"interrupted"})) {
    text(interrupted, r.interrupted);
    text(Member(*members, {"phase"}), r.phase);
    const double progress = number(Member(*members, {"progress"}));
    if (r.interrupted.empty() || !(progress >= 0 && progress <= 100)) {
      complete = false;
    } else {
      r.progress = static_cast<std::int32_t>(progress);
    }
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
