/*
 * Checks a claimed success against the PLC's report in a fixed order, so that the first failing
 * check names the cause.
 */
#include "tests/harness/verdict.h"

#include <algorithm>

namespace norvane::soak {

FalseSuccess JudgeSuccess(bool success, const sim::SimReport& report,
                          std::span<const std::uint8_t> sent) {
  if (!success) return FalseSuccess::None;
  // Unerased sectors first: a flash written over them is wrong even if every block arrived.
  if (report.eraseClosedEarly) return FalseSuccess::EraseClosedEarly;
  if (!report.updateComplete) {
    // With 100 bytes sent, a PLC holding 60 gives BlocksMissing; one holding all 100 lacks just
    // the end of transfer.
    return report.image.size() < sent.size() ? FalseSuccess::BlocksMissing
                                             : FalseSuccess::EndNotTaken;
  }
  // Passing both end iterators makes a difference in length count as another image too.
  if (!std::equal(report.image.begin(), report.image.end(), sent.begin(), sent.end())) {
    return FalseSuccess::OtherImage;
  }
  return FalseSuccess::None;
}

const char* FalseSuccessText(FalseSuccess kind) {
  switch (kind) {
    case FalseSuccess::None: return "no false success";
    case FalseSuccess::EraseClosedEarly:
      return "the erase was closed after fewer steps than needed";
    case FalseSuccess::BlocksMissing: return "the PLC did not get every block";
    case FalseSuccess::EndNotTaken: return "the PLC never took the end of transfer";
    case FalseSuccess::OtherImage: return "the PLC holds another image";
  }
  // Reached just for a value outside the enumeration.
  return "?";
}

}  // namespace norvane::soak
