// The model checks of every catalogue row, pinned as text: for each row, against the simulated
// PLC playing that row (virtual time), what the ID check takes in each mode, what the family,
// variant and version checks and the loader-version gate say for the values that decide them,
// which reads reached the PLC, and how the run's report names the PLC. The text is compared
// with model_check_rows.txt beside this file, so that a change of any row's behaviour shows as
// the lines it changes. A new row adds its lines: set NORVANE_PIN_OUT to a file name to have
// the test write the whole text there, and read the new lines before taking them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/model_catalogue.h"
#include "core/model_selection.h"
#include "core/selected_model.h"
#include "engine/model_checks.h"
#include "protocol/app_mode.h"
#include "sim/sim_link.h"

namespace norvane::testing {
namespace {

using sim::Request;
using sim::SimConfig;

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// The reads the checks may make, as the lines name them.
constexpr struct {
  Request request;
  const char* name;
} kReads[] = {{Request::AppId, "ID"},
              {Request::ReadD1386, "D1386"},
              {Request::ReadD1001, "D1001"},
              {Request::ReadD1148, "D1148"},
              {Request::AppVersion, "version"},
              {Request::LoaderId, "loader-ID"},
              {Request::LoaderVersion, "loader-version"}};

// One look at the PLC with `row` selected and the PLC playing it as `setUp` makes it: wake-up,
// handshake and the checks of the mode it answers in, as the passes run them. One line.
std::string Look(int row, const std::function<void(SimConfig&)>& setUp) {
  const std::string model = plcList[row];
  SimConfig config;
  config.model = model;
  setUp(config);
  sim::SimLinkProvider plc(config);
  SharedState state;
  SelectModel(state, model);
  OpenResult opened = SelectedIn(state, ModelGroup::UsbModels) ? plc.OpenUsbDevice()
                                                               : plc.OpenComPort("COM4");
  if (!opened.link) return "not opened: " + opened.reason;
  state.hSerial = std::move(opened.link);
  Link& link = *state.hSerial;
  DummyComm(state, link);
  const ResultCode handshake = ConfirmComm(state, link);
  std::optional<Refusal> refusal;
  if (handshake == ApplicationMode) {
    refusal = CheckApplicationMode(state, link);
  } else if (handshake == BootloaderMode) {
    refusal = CheckLoaderMode(state, link);
  } else {
    return "handshake " + std::to_string(handshake);
  }
  const int errCounter = Get(state.errCounter);
  state.hSerial.reset();

  std::ostringstream line;
  if (refusal) {
    line << "refused \"" << refusal->text << "\""
         << (refusal->timerAfterBox ? " timer after box" : "");
  } else {
    line << "passes";
  }
  line << "; errCounter " << errCounter << "; BT_fu_version " << Hex(state.BT_fu_version, 2)
       << "; sent";
  const sim::SimReport report = plc.Report();
  for (const auto& read : kReads) {
    if (const int n = report.counters.Of(read.request)) line << ' ' << read.name << " x" << n;
  }
  const PlcReport& seen = state.reported;
  const ModelFacts& selected = SelectedFacts(state);
  line << "; model \"" << ReportedModel(selected, seen) << "\"; version \""
       << ReportedVersion(selected, seen) << "\"; readings";
  for (const Reading& r : ReadingsOf(selected, seen)) {
    line << " [" << r.name << ' ' << Hex(r.value.value, 4)
         << (r.value.answered ? "" : " unanswered") << " \"" << r.meaning << "\"]";
  }
  if (!report.violations.empty()) line << "; PLC saw " << report.violations.front();
  return line.str();
}

// The ID codes each row is shown with: its own, with bit 15 set and cleared, the two codes of
// the 0x000C family, and codes that no model has.
std::vector<std::uint16_t> IdsToShow(int row) {
  const std::uint16_t own = plcID[row];
  const std::set<std::uint16_t> ids = {own,
                                       static_cast<std::uint16_t>(own ^ 0x8000),
                                       static_cast<std::uint16_t>(own & 0x7FFF),
                                       0x000C,
                                       0x000D,
                                       0x0000,
                                       0x1234,
                                       0xFFFF};
  return {ids.begin(), ids.end()};
}

// The register values on either side of what the family checks decide: the MR5-R family or
// not, version 4 or not, D1148 set or not.
constexpr std::uint16_t kD1386s[] = {0, 16695, 16696};
constexpr std::uint16_t kD1001s[] = {0x003F, 0x0040};
constexpr std::uint16_t kD1148s[] = {0, 1};

// The loader versions around the gates' edges.
constexpr std::uint8_t kVersions[] = {0x00, 0x09, 0x0A, 0x0F, 0x10, 0x11, 0x12, 0xFF};

std::string RowsText() {
  std::ostringstream text;
  for (int row = 0; row < kModelCount; ++row) {
    text << plcList[row] << '\n';
    auto show = [&](const std::string& what, const std::function<void(SimConfig&)>& setUp) {
      text << "  " << what << ": " << Look(row, setUp) << '\n';
    };
    for (const std::uint16_t id : IdsToShow(row)) {
      show("application, ID " + Hex(id, 4), [id](SimConfig& c) { c.appId = id; });
    }
    for (const std::uint16_t d1386 : kD1386s) {
      for (const std::uint16_t d1001 : kD1001s) {
        for (const std::uint16_t d1148 : kD1148s) {
          show("application, D1386 " + std::to_string(d1386) + " D1001 " + Hex(d1001, 4) +
                   " D1148 " + std::to_string(d1148),
               [=](SimConfig& c) {
                 c.d1386 = d1386;
                 c.d1001 = d1001;
                 c.d1148 = d1148;
               });
        }
      }
    }
    show("application, no register answered", [](SimConfig& c) {
      for (const Request r : {Request::ReadD1386, Request::ReadD1001, Request::ReadD1148}) {
        c.faults.push_back(sim::Fault::Drop(r, 1, sim::kEveryOccurrence));
      }
    });
    for (const std::uint8_t version : kVersions) {
      show("application, loader version " + Hex(version, 2),
           [version](SimConfig& c) { c.appVersion = version; });
    }
    for (const std::uint16_t id : IdsToShow(row)) {
      show("loader, ID " + Hex(id, 4), [id](SimConfig& c) {
        c.startMode = sim::PlcMode::Loader;
        c.loaderId = id;
      });
    }
    show("loader, ID after one unacknowledged reply", [](SimConfig& c) {
      c.startMode = sim::PlcMode::Loader;
      c.faults.push_back(sim::Fault::WrongAck(Request::LoaderId, 0x15));
    });
    for (const std::uint8_t version : kVersions) {
      show("loader, version " + Hex(version, 2), [version](SimConfig& c) {
        c.startMode = sim::PlcMode::Loader;
        c.versionByte1 = static_cast<std::uint8_t>(version >> 4);
        c.versionByte2 = static_cast<std::uint8_t>((version & 0x0F) << 4);
      });
    }
    show("loader, version not answered", [](SimConfig& c) {
      c.startMode = sim::PlcMode::Loader;
      c.faults.push_back(sim::Fault::Drop(Request::LoaderVersion, 1, sim::kEveryOccurrence));
    });
  }
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ModelCheckRows, EveryRowBehavesAsPinned) {
  const std::string actual = RowsText();
  if (const char* out = std::getenv("NORVANE_PIN_OUT"); out != nullptr && *out != '\0') {
    std::ofstream(out, std::ios::binary) << actual;
  }
  std::ifstream pinnedFile(NORVANE_MODEL_CHECK_ROWS, std::ios::binary);
  ASSERT_TRUE(pinnedFile) << "cannot read " << NORVANE_MODEL_CHECK_ROWS;
  const std::string pinned{std::istreambuf_iterator<char>(pinnedFile), {}};
  if (actual == pinned) return;

  const std::vector<std::string> want = Lines(pinned);
  const std::vector<std::string> got = Lines(actual);
  std::string row;
  int shown = 0;
  for (std::size_t i = 0; i < std::max(want.size(), got.size()) && shown < 20; ++i) {
    const std::string w = i < want.size() ? want[i] : "(no line)";
    const std::string g = i < got.size() ? got[i] : "(no line)";
    if (!g.starts_with(' ')) row = g;
    if (w == g) continue;
    ADD_FAILURE() << "line " << i + 1 << " (" << row << ")\n  pinned: " << w << "\n  now:    " << g;
    ++shown;
  }
  ADD_FAILURE() << "the rows' behaviour differs from " << NORVANE_MODEL_CHECK_ROWS
                << "; NORVANE_PIN_OUT=FILE writes the whole text to FILE";
}

}  // namespace
}  // namespace norvane::testing
