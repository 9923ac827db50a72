#include "records/history.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include "text/json.h"

namespace norvane::records {

using text::Json;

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
const Json* Member(const Json& members, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = members.find(key);
    if (it != members.end()) return &*it;
  }
  return nullptr;
}

const Json* Member(const Json& members, Keys keys) {
  return Member(members, {keys.current, keys.earlier});
}

// The seconds to a tenth, as the record has always given them ("186.4", "0.0").
double Tenths(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return std::strtod(text, nullptr);
}

// A record is one flat object: strings, numbers and booleans as its members' values.
bool IsFlatObject(const Json& value) {
  if (!value.is_object()) return false;
  for (const auto& member : value) {
    if (!member.is_string() && !member.is_number() && !member.is_boolean()) return false;
  }
  return true;
}

}  // namespace

std::string HistoryLine(const HistoryRecord& r) {
  Json out = Json::object();
  out["formatVersion"] = kHistoryFormatVersion;
  out["start"] = r.start;
  out["end"] = r.end;
  out["program"] = r.program;
  if (!r.frontEnd.empty()) out["frontEnd"] = r.frontEnd;
  out["version"] = r.version;
  out["host"] = r.host;
  out["port"] = r.port;
  out["model"] = r.model;
  out[kPlcModel.current] = r.plcModel;
  out[kPlcVersion.current] = r.plcVersion;
  out["image"] = r.image;
  out[kImageLength.current] = r.imageLength;
  out[kImageSha256.current] = r.imageSha256;
  out["message"] = r.message;
  if (!r.reason.empty()) out["reason"] = r.reason;
  out["success"] = r.success;
  out[kElapsedSeconds.current] = Tenths(r.elapsedSeconds);
  out["retries"] = r.retries;
  out[kExchangeFailures.current] = r.exchangeFailures;
  if (r.Interrupted()) {
    out["interrupted"] = r.interrupted;
    out["phase"] = r.phase;
    out["progress"] = r.progress;
  }
  return text::JsonText(out) + "\n";
}

std::optional<HistoryRecord> ParseHistoryLine(std::string_view line) {
  const std::optional<Json> read = text::ReadJson(line);
  if (!read || !IsFlatObject(*read)) return std::nullopt;
  const Json& members = *read;
  HistoryRecord r;
  bool complete = true;
  auto text = [&](const Json* value, std::string& into, bool required = true) {
    if (value == nullptr && !required) return;
    if (value == nullptr || !value->is_string()) {
      complete = false;
      return;
    }
    into = value->get<std::string>();
  };
  auto number = [&](const Json* value) -> double {
    if (value == nullptr || !value->is_number()) {
      complete = false;
      return 0;
    }
    return value->get<double>();
  };
  // Records from before the format had a version have none; they are of the first format.
  if (const Json* version = Member(members, {"formatVersion"});
      version != nullptr && !version->is_number_unsigned()) {
    return std::nullopt;
  }
  text(Member(members, {"start"}), r.start);
  text(Member(members, {"end"}), r.end);
  text(Member(members, {"program"}), r.program);
  text(Member(members, {"frontEnd"}), r.frontEnd, false);
  text(Member(members, {"version"}), r.version);
  text(Member(members, {"host"}), r.host);
  text(Member(members, {"port"}), r.port);
  text(Member(members, {"model"}), r.model);
  // What the PLC reported; records from before it was kept have none.
  text(Member(members, kPlcModel), r.plcModel, false);
  text(Member(members, kPlcVersion), r.plcVersion, false);
  text(Member(members, {"image"}), r.image);
  r.imageLength = static_cast<std::uint64_t>(number(Member(members, kImageLength)));
  text(Member(members, kImageSha256), r.imageSha256);
  text(Member(members, {"message"}), r.message);
  text(Member(members, {"reason"}), r.reason, false);
  const Json* success = Member(members, {"success"});
  if (success == nullptr || !success->is_boolean()) {
    complete = false;
  } else {
    r.success = success->get<bool>();
  }
  r.elapsedSeconds = number(Member(members, kElapsedSeconds));
  r.retries = static_cast<std::int64_t>(number(Member(members, {"retries"})));
  r.exchangeFailures = static_cast<std::int64_t>(number(Member(members, kExchangeFailures)));
  // Only a stopped update's record has these three (a record without them ran to its end).
  if (const Json* interrupted = Member(members, {"interrupted"})) {
    text(interrupted, r.interrupted);
    text(Member(members, {"phase"}), r.phase);
    const double progress = number(Member(members, {"progress"}));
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
  // The Windows function takes the result first and the time second, the reverse of gmtime_r. Both
  // fill the caller's own tm, not a shared one as gmtime does.
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace norvane::records
