#include "cli/identify_report.h"

#include <cstdio>
#include <vector>

#include "cli/json_text.h"
#include "core/model_catalogue.h"
#include "engine/model_checks.h"

namespace norvane::cli {

namespace {

struct StateWords {
  PlcFound found;
  std::string_view line;  // for people
  std::string_view json;  // the "state" member
};

constexpr StateWords kStates[] = {
    {PlcFound::NotOpened, "cannot be opened", "not-opened"},
    {PlcFound::Application, "running its firmware", "application"},
    {PlcFound::Loader, "in its loader", "loader"},
    {PlcFound::RunMode, "in RUN mode", "run-mode"},
    {PlcFound::Silent, "answers nothing", "silent"},
    {PlcFound::NoReply, "answers with bytes that are no reply", "noise"},
    {PlcFound::Refused, "refuses the handshake", "refused"},
};

const StateWords& WordsFor(PlcFound found) {
  for (const StateWords& words : kStates) {
    if (words.found == found) return words;
  }
  return kStates[0];
}

// `digits` is a minimum width, padded with zeros: Hex(0x41, 4) gives "0x0041", while a wider value
// is printed in full.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// The loader version is one byte, the registers two.
int DigitsOf(const Reading& reading) { return reading.name == "loader version" ? 2 : 4; }

// "MR5-KW5-V4 (ID code 0x000C)", or the code alone when no model of the catalogue has it.
std::string ModelPart(const IdentifyFacts& f) {
  const PlcReport& report = f.found->report;
  const bool loader = !report.idCode && report.loaderIdCode;
  if (!report.idCode && !loader) return {};
  const std::uint16_t code = loader ? *report.loaderIdCode : *report.idCode;
  const std::string label = std::string(loader ? "loader ID code " : "ID code ") + Hex(code, 4);
  const std::string model = ReportedModel(ModelRowFacts(f.selectedRow), report);
  if (model == Hex(code, 4)) return label + ", which no model of the catalogue has";
  return model + " (" + label + ")";
}

std::string ReadingPart(const Reading& r) {
  const std::string meaning = r.meaning.empty() ? "" : ": " + r.meaning;
  if (!r.value.answered) {
    return std::string(r.name) + " no reply (taken as 0" + meaning + ")";
  }
  return std::string(r.name) + " " + Hex(r.value.value, DigitsOf(r)) +
         (r.meaning.empty() ? "" : " (" + r.meaning + ")");
}

}  // namespace

std::string IdentifyLine(const IdentifyFacts& f) {
  const Identification& id = *f.found;
  std::string line = std::string(f.port) + ": " + std::string(WordsFor(id.found).line);
  if (!id.reason.empty()) line += " (" + id.reason + ")";
  if (const std::string model = ModelPart(f); !model.empty()) line += ", " + model;
  const ModelFacts& selected = ModelRowFacts(f.selectedRow);
  for (const Reading& r : ReadingsOf(selected, id.report)) line += ", " + ReadingPart(r);
  if (id.mayWrite) return line + ": may take the image " + std::string(f.image);
  return line + ": may not take the image " + std::string(f.image) + ": " + id.message;
}

std::string IdentifyEvent(const IdentifyFacts& f) {
  const Identification& id = *f.found;
  const PlcReport& report = id.report;
  const ModelFacts& selected = ModelRowFacts(f.selectedRow);
  text::Json out;
  out["event"] = "identify";
  out["port"] = f.port;
  out["state"] = WordsFor(id.found).json;
  if (id.found != PlcFound::NotOpened) out["handshakeResult"] = id.handshake;
  if (const std::string model = ReportedModel(selected, report); !model.empty()) {
    out["model"] = model;
  }
  if (report.idCode) out["idCode"] = *report.idCode;
  if (report.loaderIdCode) out["loaderIdCode"] = *report.loaderIdCode;
  text::Json readings = text::Json::array();
  for (const Reading& r : ReadingsOf(selected, report)) {
    text::Json reading;
    reading["name"] = r.name;
    reading["value"] = r.value.value;
    reading["answered"] = r.value.answered;
    reading["meaning"] = r.meaning;
    readings.push_back(std::move(reading));
  }
  out["readings"] = std::move(readings);
  if (const std::string version = ReportedVersion(selected, report); !version.empty()) {
    out["version"] = version;
  }
  out["image"] = f.image;
  out["mayWrite"] = id.mayWrite;
  if (!id.mayWrite) out["message"] = id.message;
  if (!id.reason.empty()) out["reason"] = id.reason;
  return JsonText(out);
}

}  // namespace norvane::cli
