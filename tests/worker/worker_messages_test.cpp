// Every final message of the worker, each reached by a scenario of the simulated PLC, with its
// caption and icon, the moment the seconds timer stops, and the clean-up after it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/model_catalogue.h"
#include "engine/state_messages.h"
#include "tests/worker/clean_end.h"
#include "tests/worker/worker_fixture.h"

namespace norvane::testing {
namespace {

namespace Fault = sim::Fault;
using sim::FaultRule;
using sim::PlcMode;
using sim::Request;
using sim::SimConfig;

// StoppedAfter stands for Box::timerRunning being true on the final box. Only the refusals of the
// loader-version gate expect it.
enum class Timer { StoppedBefore, StoppedAfter };  // relative to the final box

// One scenario: the settings for a run and the single non-prompt box it must end with. The
// defaults describe the common case, an error box shown after the timer has stopped. Rows are
// initialised by position, so a row that sets a late field has to write out every field before it,
// even those that keep their default value.
struct MessageCase {
  const char* name;
  std::string model;
  std::string port;
  PlcMode start;
  // Called without a check for empty, and an empty std::function throws, so a row that changes
  // nothing passes Nothing.
  std::function<void(SimConfig&)> plc;
  std::string text;
  // Compared exactly, and the success rows differ in case: "Information" over USB, "INFORMATION"
  // over a COM port.
  std::string caption = "ERROR";
  MessageIcon icon = MessageIcon::Error;
  Timer timer = Timer::StoppedBefore;
  // The default lies well above the 4096 bytes a 4 KiB-sector model keeps back, so such models
  // still have something to send. Image_too_large raises it to 0x3001, which is 12,289 bytes.
  std::size_t imageLength = 20'000;
  // The PLC's counter for this request must be 0 after the run. It shows that the worker stopped
  // early enough, for example that a loader refused for its version was not erased first.
  std::optional<Request> neverSent{};  // a request the worker must not have made
};

// Every occurrence of the request, from the first on.
constexpr int kAll = sim::kEveryOccurrence;

auto With(FaultRule rule) {
  return [rule](SimConfig& c) { c.faults.push_back(rule); };
}
// Every occurrence answered with the exception of that class and code.
auto Refusal(Request r, std::uint8_t exceptionClass, std::uint8_t exceptionCode) {
  return With(Fault::Exception(r, exceptionClass, exceptionCode, 1, kAll));
}
auto Registers(std::optional<std::uint16_t> d1386, std::optional<std::uint16_t> d1001,
               std::optional<std::uint16_t> d1148) {
  return [=](SimConfig& c) {
    if (d1386) c.d1386 = d1386;
    if (d1001) c.d1001 = d1001;
    if (d1148) c.d1148 = d1148;
  };
}
auto AppVersion(std::uint8_t v) {
  return [v](SimConfig& c) { c.appVersion = v; };
}
auto LoaderVersionBytes(std::uint8_t b1, std::uint8_t b2) {
  return [b1, b2](SimConfig& c) {
    c.versionByte1 = b1;
    c.versionByte2 = b2;
  };
}
void Nothing(SimConfig&) {}
// The PLC answers the request, then its end closes `after` later (a reset, the cable pulled).
auto ClosesAfterItsReply(Request r, std::chrono::milliseconds after) {
  FaultRule rule;
  rule.request = r;
  rule.kind = sim::FaultKind::HangUp;
  rule.afterReply = true;
  rule.delay = after;
  return With(rule);
}
constexpr char kUnconfirmed[] =
    "Firmware update is UNCONFIRMED: every block and the end of transfer were acknowledged, but "
    "the line went away before the last check ended, so a late refusal may have been missed. "
    "The image may be whole; run the update again to be sure.";

// A run that starts in App passes the handshake, the ID check, the model's own checks and the
// erase request before the loader is reached. A run that starts in Loader skips the ID check, so
// the loader rows can aim their faults straight at the loader's steps.
const PlcMode App = PlcMode::Application;
const PlcMode Loader = PlcMode::Loader;

// clang-format off
const MessageCase kCases[] = {
    // The handshake ("State 1").
    {"State1_wrong_type", "TN5", "COM7", App, Refusal(Request::Handshake, 2, 1),
     "PLC type is WRONG"},
    {"State1_run_mode", "TN5", "COM7", App, With(sim::RunModeFault()), "PLC in RUN MODE"},
    {"State1_unknown_error_code", "TN5", "COM7", App, Refusal(Request::Handshake, 3, 1),
     "UNKNOWN ERROR CODE @ State 1"},
    {"State1_no_response", "TN5", "COM7", App, [](SimConfig& c) { c.silent = true; },
     "NO RESPONSE @ State 1"},
    // The ID check ("State 2").
    {"State2_wrong_type", "TN5", "COM7", App, Refusal(Request::AppId, 2, 2),
     "PLC type is WRONG"},
    {"State2_unknown_error_code", "TN5", "COM7", App, Refusal(Request::AppId, 1, 1),
     "UNKNOWN ERROR CODE @ State 2"},
    {"State2_no_response", "TN5", "COM7", App, With(Fault::Drop(Request::AppId, 1, kAll)),
     "NO RESPONSE @ State 2"},
    // The family checks.
    {"MR5_R_plc_with_MR5_KW5_selected", "MR5-KW5-V2", "COM7", App,
     Registers(16696, std::nullopt, std::nullopt), "Check PLC, MR5-KW5 is different than MR5-R",
     "ERROR", MessageIcon::Error, Timer::StoppedBefore, 20'000, Request::ReadD1001},
    {"MR5_R_V4_plc_with_V2_selected", "MR5-R-V2", "COM7", App,
     Registers(16695, 0x0040, std::nullopt), "MR5-R V4.xx CAN NOT downgrade to V2.xx / V3.xx "},
    {"MR5_R_V3_plc_with_V4_selected", "MR5-R-V4", "COM7", App,
     Registers(16696, 0x003F, std::nullopt), "MR5-R V2.xx / V3.xx CAN NOT upgrade to V4.xx "},
    {"MR5_KW5_plc_with_MR5_R_V4_selected", "MR5-R-V4", "COM7", App,
     Registers(0, 0x0400, std::nullopt), "MR5-KW5 V2.xx / V3.xx CAN NOT upgrade to V4.xx "},
    {"MR5_KW5_V4_plc_with_V2_selected", "MR5-KW5-V2", "COM7", App,
     Registers(std::nullopt, 0x0040, std::nullopt),
     "MR5-KW5 V4.xx CAN NOT downgrade to V2.xx / V3.xx "},
    {"GB58_plc_with_GB5_selected", "GB5", "COM7", App, Registers(std::nullopt, std::nullopt, 1),
     "Check PLC, 12GB5 is different than 58GB5"},
    {"GB58_selected_and_no_D1148_reply", "GB58", "COM7", App,
     With(Fault::Drop(Request::ReadD1148, 1, kAll)),
     "Check PLC, 58GB5 is different than 12GB5"},
    {"HU46_plc_with_HU_selected", "HU", "USB", App, Registers(std::nullopt, std::nullopt, 1),
     "Check PLC, 12HU is different than 46HU"},
    {"HU_plc_with_HU46_selected", "HU46", "USB", App, Registers(std::nullopt, std::nullopt, 0),
     "Check PLC, 46HU is different than 12HU"},
    {"PH_V4_plc_with_V3_selected", "PH-V3", "COM7", App,
     Registers(std::nullopt, 0x0040, std::nullopt), "PH V4.xx CAN NOT downgrade to V3.xx "},
    {"PH_V3_plc_with_V4_selected", "PH-V4", "COM7", App,
     Registers(std::nullopt, 0x0030, std::nullopt), "PH V3.xx CAN NOT upgrade to V4.xx "},
    {"QIT_V4_plc_with_V2_selected", "QIT-MR5-V2", "COM7", App,
     Registers(std::nullopt, 0x00F0, std::nullopt),
     "QIT-MR5 V4.xx CAN NOT downgrade to V2.xx / V3.xx "},
    {"QIT_V2_plc_with_V4_selected", "QIT-MR5-V4", "COM7", App,
     Registers(std::nullopt, 0x0020, std::nullopt),
     "QIT-MR5 V2.xx / V3.xx CAN NOT upgrade to V4.xx "},
    // The loader-version gate, as the running firmware reports the version. The timer stops
    // only once the box is closed.
    {"Gate_app_BT600_AIO_V0_9", "BT600-AIO", "USB", App, AppVersion(0x09),
     "The bootloader version is V0.9, do not support AIO FW update", "ERROR", MessageIcon::Error,
     Timer::StoppedAfter},
    {"Gate_app_BT600_AIO_15", "BT600-AIO", "USB", App, AppVersion(15),
     "The bootloader version is unknown, do not support AIO FW update", "ERROR",
     MessageIcon::Error, Timer::StoppedAfter},
    {"Gate_app_KW6_AIO_V1_0", "KW6-AIO", "USB", App, AppVersion(0x10),
     "The bootloader version is V1.0, do not support AIO FW update", "ERROR", MessageIcon::Error,
     Timer::StoppedAfter},
    {"Gate_app_KW6_AIO_17", "KW6-AIO", "USB", App, AppVersion(17),
     "The bootloader version is unknown, do not support AIO FW update", "ERROR",
     MessageIcon::Error, Timer::StoppedAfter},
    {"Gate_app_PH6_AIO_no_version_reply", "PH6-AIO", "USB", App,
     With(Fault::Drop(Request::AppVersion, 1, kAll)),
     "The bootloader version is unknown, do not support AIO FW update", "ERROR",
     MessageIcon::Error, Timer::StoppedAfter},
    {"Gate_app_BT600_AIO_16_passes", "BT600-AIO", "USB", App, AppVersion(16),
     "Firmware update is SUCCESSFUL!, please REPLUG the USB cable", "Information",
     MessageIcon::Information},
    {"Gate_app_KW6_AIO_18_passes", "KW6-AIO", "USB", App, AppVersion(18),
     "Firmware update is SUCCESSFUL!, please REPLUG the USB cable", "Information",
     MessageIcon::Information},
    // The erase request ("State 3").
    {"State3_wrong_type", "TN5", "COM7", App, Refusal(Request::AppErase, 2, 3),
     "PLC type is WRONG"},
    {"State3_unknown_error_code", "TN5", "COM7", App, Refusal(Request::AppErase, 1, 1),
     "UNKNOWN ERROR CODE @ State 3"},
    {"State3_no_response", "TN5", "COM7", App, With(Fault::Drop(Request::AppErase, 1, kAll)),
     "NO RESPONSE @ State 3"},
    // The loader.
    {"Loader_id_rejected", "TN5", "COM7", Loader, [](SimConfig& c) { c.loaderId = 0x000F; },
     "PLC type is WRONG"},
    {"Loader_no_version_reply", "BT600", "USB", Loader,
     With(Fault::Drop(Request::LoaderVersion, 1, kAll)),
     "PLC DOES NOT respond to the version read"},
    {"Gate_loader_BT600_AIO_V0_9", "BT600-AIO", "USB", Loader, LoaderVersionBytes(0x00, 0x90),
     "The bootloader version is V0.9, do not support AIO FW update", "ERROR", MessageIcon::Error,
     Timer::StoppedAfter, 20'000, Request::LoaderErase},
    {"Gate_loader_KW6_AIO_V1_0", "KW6-AIO", "USB", Loader, LoaderVersionBytes(0x01, 0x00),
     "The bootloader version is V1.0, do not support AIO FW update", "ERROR", MessageIcon::Error,
     Timer::StoppedAfter},
    {"Loader_erase_not_acknowledged", "TN5", "COM7", Loader,
     With(Fault::Drop(Request::LoaderErase, 1, kAll)),
     "PLC DOES NOT respond to the erasing signal"},
    // Refused (NAK): a lost ACK would leave the loader in update mode, where the repeats at
    // the application line are not understood (a violation the simulated PLC reports).
    {"Loader_update_refused", "TN5", "COM7", Loader,
     With(Fault::WrongAck(Request::Update, 0x15, 1, kAll)),
     "PLC DOES NOT respond to the update signal"},
    {"Transfer_flash_write_error", "TN5", "COM7", Loader,
     [](SimConfig& c) { c.blockFaults.push_back({3, 0, true}); },
     "Flash write error, maybe due to flash write protection. RE-POWER PLC and update FW again"},
    {"Transfer_stops_acknowledging", "TN5", "COM7", Loader,
     [](SimConfig& c) { c.blockFaults.push_back({2, 6, false}); }, "Firmware update is FAILED"},
    // The line goes away during the quiet wait after the last ACK: nothing showed that no
    // refusal was coming, so the update is not confirmed, over either kind of link.
    {"Transfer_acknowledged_then_the_line_closes", "TN5", "COM7", Loader,
     ClosesAfterItsReply(Request::EndOfTransfer, std::chrono::milliseconds(140)), kUnconfirmed},
    {"Transfer_acknowledged_then_the_usb_device_leaves", "HU", "USB", Loader,
     ClosesAfterItsReply(Request::EndOfTransfer, std::chrono::milliseconds(2900)), kUnconfirmed},
    {"Success_over_usb", "HU", "USB", Loader, Nothing,
     "Firmware update is SUCCESSFUL!, please REPLUG the USB cable", "Information",
     MessageIcon::Information},
    {"Success_over_com", "MR5-KW5-V2", "COM7", Loader, Nothing, "Firmware update is SUCCESSFUL",
     "INFORMATION", MessageIcon::Information},
    // Before the link is open.
    {"Image_too_large", "40KW5-AIO", "COM7", App, Nothing,
     "The file size EXCEEDS the MAXIMUM size (4 * 1024)", "ERROR", MessageIcon::Error,
     Timer::StoppedBefore, 0x3001},
    {"Com_port_cannot_be_opened", "TN5", "COM9", App, Nothing, "CANNOT open COM9 Port!!!"},
};
// clang-format on

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

// Prompts, such as the request to re-plug the cable, come in the middle of a run and must not be
// counted as its result.
bool IsPrompt(const Box& box) { return box.kind == MessageKind::Prompt; }

class WorkerFinalMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(WorkerFinalMessage, ShownOnceThenCleanedUp) {
  const MessageCase& c = GetParam();
  // The setup holds only a span of these bytes, so the vector has to live until RunUpdate returns.
  const std::vector<std::uint8_t> image = TestImage(c.imageLength);
  UpdateSetup setup;
  setup.model = c.model;
  setup.port = c.port;
  setup.plc.startMode = c.start;
  // Applied after startMode, so a row could override the mode. RunUpdate sets the model and the
  // expected image later still, so changes a row made to those two would be lost.
  c.plc(setup.plc);
  setup.image = std::span<const std::uint8_t>(image);
  // The row with COM9 is the only one that names another COM port, which is what makes its open
  // fail.
  setup.links.comPort = "COM7";  // the one COM port present
  const UpdateRun run = RunUpdate(setup);

  std::vector<Box> finals;
  for (const Box& box : run.boxes) {
    if (!IsPrompt(box)) finals.push_back(box);
  }
  // Stops the test here because front() on an empty vector is undefined. The printed events show
  // which boxes and waits came instead.
  ASSERT_EQ(finals.size(), 1u) << ::testing::PrintToString(run.events);
  const Box& final = finals.front();
  EXPECT_EQ(final.text, c.text);
  EXPECT_EQ(final.caption, c.caption);
  EXPECT_EQ(final.icon, c.icon);
  EXPECT_EQ(final.timerRunning, c.timer == Timer::StoppedAfter);
  if (c.neverSent) {
    EXPECT_EQ(run.report.counters.Of(*c.neverSent), 0);
  }

  // The clean-up follows the box: Start enabled last, panel idle, link and image released.
  ExpectCleanEnd(run);
  // The right message is not enough: even in a failing scenario the worker must not have sent the
  // PLC anything it reports as a violation.
  EXPECT_TRUE(run.report.violations.empty()) << ::testing::PrintToString(run.report.violations);
}

// The row's name becomes part of the test's name, so gtest requires it to be unique and to consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, WorkerFinalMessage, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The USB device that is not there: nothing to open.
class NoUsbDevice final : public LinkProvider {
 public:
  // A failed open is a null link with a reason. The reason does not appear in the box, whose text
  // is the worker's own.
  OpenResult OpenComPort(const std::string&) override { return {nullptr, "no port"}; }
  OpenResult OpenUsbDevice() override { return {nullptr, "no device"}; }
};

TEST(WorkerFinalMessageUsb, UsbDeviceCannotBeOpened) {
  NoUsbDevice none;
  const std::vector<std::uint8_t> image = TestImage(20'000);
  UpdateSetup setup;
  setup.model = "BT600";
  setup.port = "USB";
  setup.image = std::span<const std::uint8_t>(image);
  // Held as a plain pointer, so the provider must outlive the run. It takes the place of the
  // simulated PLC as the source of links.
  setup.provider = &none;
  const UpdateRun run = RunUpdate(setup);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, "CANNOT open USB Port!!!");
  EXPECT_EQ(run.boxes[0].caption, "ERROR");
  EXPECT_FALSE(run.boxes[0].timerRunning);
  // The complete sequence: no wait and no prompt, the timer stopped before the box, and Start
  // enabled again after it.
  EXPECT_EQ(run.events, (std::vector<std::string>{"start:off", "timer:stop",
                                                  "box:CANNOT open USB Port!!!", "start:on"}));
  // RunUpdate sets the counter to 5 before the start, so 0 proves that the worker reset it.
  EXPECT_EQ(run.elapsedTime, 0);
  EXPECT_FALSE(run.imageHeldAfter);
}

// A 4 KiB-sector model keeps the image's last 4096 bytes: an image of exactly that length
// would erase nothing and send nothing. It is refused before the PLC is reached, from either
// mode; one byte more is a whole update. Every model of the catalogue's group, all on USB.
TEST(WorkerSector4kImage, ImageOfOnlyTheReservedTailIsRefusedBeforeAnythingIsSent) {
  // Takes the image by reference because the setup only points into it; the caller's vector must
  // outlive the call.
  const auto run = [](const std::string& model, const std::vector<std::uint8_t>& image,
                      PlcMode start) {
    UpdateSetup setup;
    setup.model = model;
    setup.port = "USB";
    setup.plc.startMode = start;
    setup.image = std::span<const std::uint8_t>(image);
    return RunUpdate(setup);
  };
  const std::vector<std::uint8_t> tail = TestImage(4096);
  // One byte more than the reserved tail leaves 4097 - 4096 = 1 byte to send, the smallest update
  // there can be.
  const std::vector<std::uint8_t> oneMore = TestImage(4097);
  int models = 0;
  for (const std::string model : plcList) {
    // Asking the catalogue instead of listing names here means that a model added to the group is
    // tested without a change to this loop.
    if (!IsInGroup(model, ModelGroup::Sector4kModels)) continue;
    // Adds the model to each failure below, which would otherwise not say which pass of the loop
    // it came from.
    SCOPED_TRACE(model);
    ++models;
    for (const PlcMode start : {App, Loader}) {
      const UpdateRun refused = run(model, tail, start);
      // Guards the access to boxes[0]. A failure leaves the whole test, so the remaining models
      // are not tried.
      ASSERT_EQ(refused.boxes.size(), 1u) << ::testing::PrintToString(refused.events);
      EXPECT_EQ(refused.boxes[0].text, "The firmware image is 4096 bytes, but the " + model +
                                           " needs at least 4097 bytes. Use the complete image "
                                           "from the maker.");
      EXPECT_EQ(refused.boxes[0].caption, "ERROR");
      EXPECT_EQ(refused.boxes[0].icon, MessageIcon::Error);
      // The refusal is checked from both ends: the provider was never asked for a link, and the
      // PLC counted no open, no request and no frame.
      EXPECT_TRUE(refused.opens.empty()) << ::testing::PrintToString(refused.opens);
      EXPECT_EQ(refused.report.counters.hostOpens, 0);
      for (const int requests : refused.report.counters.requests) EXPECT_EQ(requests, 0);
      EXPECT_EQ(refused.report.counters.framesReceived, 0);
      EXPECT_EQ(refused.report.counters.updatesCompleted, 0);
      EXPECT_EQ(refused.events.back(), "start:on");
      EXPECT_FALSE(refused.imageHeldAfter);
    }
    // Starting in loader mode keeps the run short and free of the reconnect prompt.
    const UpdateRun taken = run(model, oneMore, Loader);
    ASSERT_FALSE(taken.boxes.empty());
    EXPECT_EQ(taken.boxes.back().text,
              "Firmware update is SUCCESSFUL!, please REPLUG the USB cable");
    EXPECT_TRUE(taken.report.updateComplete);
    // The size must be 1 before element 0 is read; that element is the image's first byte, since
    // the tail is what stays behind.
    ASSERT_EQ(taken.report.image.size(), 1u);
    EXPECT_EQ(taken.report.image[0], oneMore[0]);
  }
  // Without this the test would pass with nothing checked if the group were empty.
  EXPECT_GT(models, 1);
}

// ConfirmComm, CheckID_A and SendErase_A never return the codes of the "UNKNOWN MESSAGE" rows;
// the rows still decide by the low four bits of any code.
TEST(StateMessages, ChosenByTheLowFourBits) {
  struct Row {
    WorkerState state;
    ResultCode code;
    const char* text;
  };
  // The same low digit can mean different things in different states. 0x13 leaves 3, which is the
  // wrong type in the ID check but an unknown message in the handshake. The upper digit has no
  // effect: 0x21 leaves 1, the handshake's wrong type, and 0xF8 leaves 8, no response to the erase
  // request.
  const Row rows[] = {
      {WorkerState::Handshake, 0x21, "PLC type is WRONG"},
      {WorkerState::Handshake, 0x16, "PLC in RUN MODE"},
      {WorkerState::Handshake, 0x13, "UNKNOWN MESSAGE"},
      {WorkerState::Handshake, 0x00, "UNKNOWN MESSAGE"},
      {WorkerState::IdCheck, 0x13, "PLC type is WRONG"},
      {WorkerState::IdCheck, 0x16, "UNKNOWN MESSAGE @ State 2"},
      {WorkerState::IdCheck, 0x11, "UNKNOWN MESSAGE @ State 2"},
      {WorkerState::EraseRequest, 0x14, "PLC type is WRONG"},
      {WorkerState::EraseRequest, 0x12, "UNKNOWN MESSAGE @ State 3"},
      {WorkerState::EraseRequest, 0xF8, "NO RESPONSE @ State 3"},
  };
  for (const Row& row : rows) {
    // Both values are converted to int for the failure text: a scoped enum cannot be streamed, and
    // a byte-sized code would come out as a character.
    EXPECT_EQ(StateMessage(row.state, row.code), row.text)
        << "state " << static_cast<int>(row.state) << ", code " << int{row.code};
  }
}

}  // namespace
}  // namespace norvane::testing
