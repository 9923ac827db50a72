// The read-only identify against the simulated PLC in process (virtual time): per model group and
// PLC state what it found, the verdict an update would reach, what it made of the answers, and
// that nothing beyond the checks' own reads reached the PLC.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/model_selection.h"
#include "core/selected_model.h"
#include "engine/identify_plc.h"
#include "engine/model_checks.h"
#include "sim/sim_link.h"
#include "tests/support/test_image.h"

namespace norvane::testing {
namespace {

using sim::PlcMode;
using sim::Request;
using sim::SimConfig;

// One row pairs an image with a simulated PLC and gives the expected outcome. The two models are
// separate fields so that a row can mismatch them on purpose. Rows that stop after the version
// take the defaults: no forbidden reads and an image of 20,000 bytes.
struct IdentifyCase {
  const char* name;
  std::string selected;  // the model of the image
  std::string plc;       // the model the simulated PLC plays
  // Called on the config once the model and image length are set and before the simulator is built
  // from it, so a row can override either or add faults.
  std::function<void(SimConfig&)> setUp;
  PlcFound found;
  std::string message;             // empty: the image may be written
  std::string model;               // ReportedModel
  std::string version;             // ReportedVersion
  // Each listed request must have a count of 0 after the run; an empty list checks nothing here.
  std::vector<Request> notSent{};  // reads the checks of the model do not make here
  std::size_t imageLength = 20'000;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IdentifyCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const IdentifyCase& c, std::ostream* os) { *os << c.name; }

// Gives rows without a special setup a callable that does nothing. The test calls setUp
// unconditionally, and an empty std::function would throw std::bad_function_call.
auto Nothing() {
  return [](SimConfig&) {};
}

// clang-format off
const IdentifyCase kCases[] = {
    {"Bt600ReportsItsLoaderVersion", "BT600", "BT600", Nothing(), PlcFound::Application, "",
     "BT600 or BT600-AIO or BT600-TO-BT700", "loader V1.2",
     {Request::ReadD1386, Request::ReadD1001, Request::ReadD1148}},
    {"AioLoaderTooOld", "BT600-AIO", "BT600-AIO", [](SimConfig& c) { c.appVersion = 0x09; },
     PlcFound::Application, "The bootloader version is V0.9, do not support AIO FW update",
     "BT600 or BT600-AIO or BT600-TO-BT700", "loader V0.9"},
    {"Mr5Kw5V4WithTheV2Image", "MR5-KW5-V2", "MR5-KW5-V4", Nothing(), PlcFound::Application,
     "MR5-KW5 V4.xx CAN NOT downgrade to V2.xx / V3.xx ", "MR5-KW5-V4", "V4.xx"},
    {"Mr5Kw5V2WithTheV4Image", "MR5-KW5-V4", "MR5-KW5-V2", Nothing(), PlcFound::Application,
     "MR5-KW5 V2.xx / V3.xx CAN NOT upgrade to V4.xx ", "MR5-KW5-V2", "V2.xx / V3.xx"},
    {"Mr5RWithAKw5ImageReadsNoVersion", "MR5-KW5-V2", "MR5-R-V4", Nothing(),
     PlcFound::Application, "Check PLC, MR5-KW5 is different than MR5-R",
     "MR5-R-V2 or MR5-R-V4", "", {Request::ReadD1001}},
    {"Mr5RV4WithItsImage", "MR5-R-V4", "MR5-R-V4", Nothing(), PlcFound::Application, "",
     "MR5-R-V4", "V4.xx"},
    {"Gb58WithTheGb5Image", "GB5", "GB58", Nothing(), PlcFound::Application,
     "Check PLC, 12GB5 is different than 58GB5", "GB58", "", {Request::ReadD1001}},
    {"PhV3WithItsImage", "PH-V3", "PH-V3", Nothing(), PlcFound::Application, "", "PH-V3",
     "V3.xx"},
    {"Tn5HasNoChecksButItsId", "TN5", "TN5", Nothing(), PlcFound::Application, "", "TN5", "",
     {Request::ReadD1386, Request::ReadD1001, Request::ReadD1148, Request::AppVersion}},
    {"AnotherModel", "TN5", "PH5", Nothing(), PlcFound::Application, "NO RESPONSE @ State 2",
     "PH5", ""},
    {"AnIdTheCatalogueDoesNotKnow", "TN5", "TN5", [](SimConfig& c) { c.appId = 0x1234; },
     PlcFound::Application, "NO RESPONSE @ State 2", "0x1234", ""},
    {"RunMode", "TN5", "TN5", [](SimConfig& c) { c.faults.push_back(sim::RunModeFault()); },
     PlcFound::RunMode, "PLC in RUN MODE", "", "", {Request::AppId}},
    {"Silent", "TN5", "TN5", [](SimConfig& c) { c.silent = true; }, PlcFound::Silent,
     "NO RESPONSE @ State 1", "", "", {Request::AppId}},
    // Every read of the handshake full of 0x06: bytes, but no reply; not silence.
    {"AnswersWithBytesThatAreNoReply", "TN5", "TN5",
     [](SimConfig& c) {
       // The message and the unsent AppId are the same as in the Silent row, so only the found
       // value tells a PLC that sends unusable bytes from one that sends none.
       c.faults.push_back(sim::Fault::Garbage(Request::Handshake,
                                              std::vector<std::uint8_t>(19, 0x06), 1,
                                              sim::kEveryOccurrence));
     },
     PlcFound::NoReply, "NO RESPONSE @ State 1", "", "", {Request::AppId}},
    {"InItsLoader", "BT600", "BT600", [](SimConfig& c) { c.startMode = PlcMode::Loader; },
     PlcFound::Loader, "", "BT600 or BT600-AIO or BT600-TO-BT700", "loader V1.2"},
    {"QitLoaderReportsTheCodeWithoutBit15", "QIT-MR5-V2", "QIT-MR5-V2",
     [](SimConfig& c) { c.startMode = PlcMode::Loader; }, PlcFound::Loader, "",
     "QIT-MR5-V2 or QIT-MR5-V4", "", {Request::LoaderVersion}},
    {"AnotherModelsLoader", "TN5", "PH5", [](SimConfig& c) { c.startMode = PlcMode::Loader; },
     PlcFound::Loader, "PLC type is WRONG", "PH5", ""},
    // The image ends the update before the PLC is reached; the PLC is still looked at.
    {"ImageTooLargeForTheModel", "40KW5-AIO", "40KW5-AIO", Nothing(), PlcFound::Application,
     "The file size EXCEEDS the MAXIMUM size (4 * 1024)", "40KW5-AIO", "", {}, 0x3001},
};
// clang-format on

class Identify : public ::testing::TestWithParam<IdentifyCase> {};

// Runs one row through IdentifyPlc, then checks three things in turn: the returned identification,
// what the simulator counted, and what is left in the shared state.
TEST_P(Identify, SaysWhatAnUpdateWouldAndSendsOnlyTheChecksReads) {
  const IdentifyCase& c = GetParam();
  // The shared state gets only a span of these bytes, so the vector has to outlive the IdentifyPlc
  // call.
  const std::vector<std::uint8_t> image = testkit::TestImage(c.imageLength);
  SimConfig config;
  config.model = c.plc;
  config.imageLength = static_cast<std::uint32_t>(image.size());
  c.setUp(config);
  sim::SimLinkProvider plc(config);
  SharedState state;
  // Selects the image's model, not the one the simulator plays; the mismatch rows depend on this
  // difference.
  SelectModel(state, c.selected);
  state.selectedComPort.Set("COM4");
  state.suppliedImage = std::span<const std::uint8_t>(image);

  const Identification id = IdentifyPlc(state, plc);

  EXPECT_EQ(id.found, c.found);
  // The verdict has no column of its own: an empty expected message means that writing is allowed.
  EXPECT_EQ(id.mayWrite, c.message.empty());
  EXPECT_EQ(id.message, c.message);
  // The report is read with the facts of the selected model, even when another PLC answered. With
  // the MR5-KW5-V2 image on an MR5-R-V4, D1386 names the MR5-R family but D1001 is not read, so
  // the result stays "MR5-R-V2 or MR5-R-V4" and the version is empty.
  EXPECT_EQ(ReportedModel(SelectedFacts(state), id.report), c.model);
  EXPECT_EQ(ReportedVersion(SelectedFacts(state), id.report), c.version);
  const sim::SimReport report = plc.Report();
  EXPECT_TRUE(report.Untouched());
  // A PLC that started in its loader must still be there, and one that started in its application
  // must not have been switched over.
  EXPECT_EQ(report.mode, config.startMode);
  EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
  for (const Request r : c.notSent) {
    EXPECT_EQ(report.counters.Of(r), 0) << sim::RequestName(r);
  }
  // Identifying must leave neither an open link nor a held image in the shared state, whatever the
  // verdict was.
  EXPECT_FALSE(state.hSerial);
  EXPECT_EQ(state.hGLOBAL, nullptr);
}

// The row name becomes part of the test name, so it must be unique in the table and made of
// letters and digits only, without blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(Cases, Identify, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// What the checks read, value by value: a read without reply is 0, as the checks take it, and
// says so.
TEST(IdentifyReadings, ShowEachValueAsTheChecksTookIt) {
  SimConfig config;
  config.model = "MR5-KW5-V2";
  // Only D1001 stays unanswered; D1386 and the ID code still get replies, so the identification
  // runs to its end.
  config.faults.push_back(sim::Fault::Drop(Request::ReadD1001, 1, sim::kEveryOccurrence));
  sim::SimLinkProvider plc(config);
  SharedState state;
  SelectModel(state, "MR5-KW5-V2");
  state.selectedComPort.Set("COM4");
  const std::vector<std::uint8_t> image = testkit::TestImage(20'000);
  state.suppliedImage = std::span<const std::uint8_t>(image);

  const Identification id = IdentifyPlc(state, plc);

  EXPECT_TRUE(id.mayWrite) << id.message;  // no reply to D1001 is taken for V2.xx / V3.xx
  const std::vector<Reading> readings = ReadingsOf(SelectedFacts(state), id.report);
  // Has to be an ASSERT: the indexed accesses below would run past the end of a shorter vector.
  // The order matters too, with D1386 first and D1001 second.
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_EQ(readings[0].name, "D1386");
  EXPECT_TRUE(readings[0].value.answered);
  EXPECT_EQ(readings[0].meaning, "MR5-KW5 family");
  EXPECT_EQ(readings[1].name, "D1001");
  // This flag is what separates a missing reply from a register that really holds 0, since the
  // value is 0 in both cases.
  EXPECT_FALSE(readings[1].value.answered);
  EXPECT_EQ(readings[1].value.value, 0);
  // The major version sits in bits 4 to 7 of D1001. A value of 0 gives major version 0, which is
  // below 4 and so counts as the older generation.
  EXPECT_EQ(readings[1].meaning, "V2.xx / V3.xx");
  EXPECT_EQ(id.report.idCode, 0x000C);
}

// The simulator is reachable on COM4 only while the state selects COM9, so opening the link fails
// before there is any PLC to talk to.
TEST(IdentifyLink, APortThatCannotBeOpenedIsTheUpdatesOwnMessageWithTheReason) {
  SimConfig config;
  config.model = "TN5";
  sim::SimLinkProvider plc(config, {.comPort = "COM4"});
  SharedState state;
  SelectModel(state, "TN5");
  state.selectedComPort.Set("COM9");
  const std::vector<std::uint8_t> image = testkit::TestImage(20'000);
  state.suppliedImage = std::span<const std::uint8_t>(image);

  const Identification id = IdentifyPlc(state, plc);

  EXPECT_EQ(id.found, PlcFound::NotOpened);
  EXPECT_FALSE(id.mayWrite);
  // The message names the port chosen in the shared state. The cause of the failure is kept apart
  // in the reason, which is only required to be non-empty, so its wording may change.
  EXPECT_EQ(id.message, "CANNOT open COM9 Port!!!");
  EXPECT_FALSE(id.reason.empty());
  // Not even the wake-up may be counted, which shows that the attempt ended at the open.
  EXPECT_EQ(plc.Report().counters.Of(Request::WakeUp), 0);
}

}  // namespace
}  // namespace norvane::testing
