// The update context: which device each open reaches (the named port in place of the USB
// device search), what the worker is handed, and that a stop reaches its links.
#include "frontend/update_context.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/update_recorder.h"
#include "tests/support/recording_operator.h"

namespace norvane::frontend {
namespace {

// Opens nothing; notes what each open asked for ("usb", or the port's name).
class NotingLinks final : public LinkProvider {
 public:
  OpenResult OpenComPort(const std::string& name) override {
    asked.push_back(name);
    return {nullptr, "absent"};
  }
  OpenResult OpenUsbDevice() override {
    asked.push_back("usb");
    return {nullptr, "absent"};
  }
  std::vector<std::string> asked;
};

// What a context is made of, for one update.
struct Parts {
  SharedState state;
  testing::RecordingOperator window{state};
  NotingLinks platform;
  RunStop stop;

  UpdateParts With(std::optional<std::string> namedPort = std::nullopt,
                   bool whileSelected = false) {
    return {.state = state,
            .window = window,
            .links = platform,
            .stop = stop,
            .namedPort = std::move(namedPort),
            .namedPortWhileSelected = whileSelected};
  }
};

TEST(UpdateContext, TheNamedPortStandsInForTheUsbSearchAsEachFrontEndHasIt) {
  struct Case {
    const char* what;
    std::optional<std::string> namedPort;
    bool whileSelected;
    const char* selection;  // the port-list entry
    const char* usbOpens;   // what the USB device search then opens
  };
  const Case cases[] = {
      {"no port named", std::nullopt, false, "USB", "usb"},
      {"the command line: always", "/dev/ttyACM3", false, "USB", "/dev/ttyACM3"},
      {"a window, the named port selected", "ttyACM3", true, "ttyACM3", "ttyACM3"},
      {"a window, USB selected", "ttyACM3", true, "USB", "usb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Parts parts;
    parts.state.selectedComPort.Set(c.selection);
    UpdateContext context(parts.With(c.namedPort, c.whileSelected));
    context.Links().OpenUsbDevice();
    context.Links().OpenComPort("ttyS0");  // a serial port is always the one asked for
    EXPECT_EQ(parts.platform.asked, (std::vector<std::string>{c.usbOpens, "ttyS0"}));
  }
}

TEST(UpdateContext, TheWorkerGetsTheRecorderWhenAHistoryIsKeptAndTheOperatorOtherwise) {
  Parts parts;
  UpdateContext context(parts.With());
  EXPECT_EQ(context.Recorder(), nullptr);
  EXPECT_EQ(context.Params()->window, &parts.window);
  EXPECT_EQ(context.Params()->state, &parts.state);
  EXPECT_EQ(context.Params()->links, &context.Links());

  records::UpdateRecorder& recorder =
      context.KeepHistory({"norvane-fwupdate", records::kLinuxWindow, "image.bin",
                           ::testing::TempDir() + "update_context_history.jsonl"});
  EXPECT_EQ(context.Recorder(), &recorder);
  EXPECT_EQ(context.Params()->window, &recorder);
}

TEST(UpdateContext, AStopRefusesEveryOpenOfItsLinks) {
  Parts parts;
  UpdateContext context(parts.With("ttyACM0"));
  parts.stop.Request();
  EXPECT_EQ(context.Links().OpenUsbDevice().reason,
            "The update was being stopped, so the link was not opened.");
  EXPECT_TRUE(parts.platform.asked.empty());
}

}  // namespace
}  // namespace norvane::frontend
