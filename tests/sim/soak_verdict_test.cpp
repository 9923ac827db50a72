// The soak's false-success verdict, from what the simulated PLC reports at the end of a run:
// an erase closed early counts as much as a missing block or other bytes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/harness/verdict.h"

namespace norvane::soak {
namespace {

TEST(SoakVerdict, ASuccessCountsOnlyWhenThePlcBearsItOut) {
  const std::vector<std::uint8_t> sent = {1, 2, 3, 4};
  struct Case {
    const char* what;
    bool success;
    bool eraseClosedEarly;
    bool updateComplete;
    std::vector<std::uint8_t> image;
    FalseSuccess expected;
  };
  const Case cases[] = {
      {"earned", true, false, true, sent, FalseSuccess::None},
      {"erase closed early", true, true, true, sent, FalseSuccess::EraseClosedEarly},
      {"erase closed early, blocks missing too",
       true,
       true,
       false,
       {1, 2},
       FalseSuccess::EraseClosedEarly},
      {"a block missing", true, false, false, {1, 2}, FalseSuccess::BlocksMissing},
      {"every block, the end refused", true, false, false, sent, FalseSuccess::EndNotTaken},
      {"other bytes", true, false, true, {1, 2, 3, 5}, FalseSuccess::OtherImage},
      {"a byte short", true, false, true, {1, 2, 3}, FalseSuccess::OtherImage},
      {"a failure over an early erase", false, true, false, {}, FalseSuccess::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimReport report;
    report.eraseClosedEarly = c.eraseClosedEarly;
    report.updateComplete = c.updateComplete;
    report.image = c.image;
    EXPECT_EQ(JudgeSuccess(c.success, report, sent), c.expected);
  }
}

}  // namespace
}  // namespace norvane::soak
