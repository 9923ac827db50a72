// The pin of the one image a station may write: where it comes from, what is refused as no
// pin, and the sentence that refuses another image.
#include "frontend/image_pin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace norvane::frontend {
namespace {

const std::string kLower(64, 'a');
const std::string kUpper(64, 'A');

TEST(ImagePin, TheOptionWinsOverTheVariableAndEitherCaseIsTheSameDigest) {
  const ImagePin fromOption = PinOf(kUpper, std::string(64, 'b').c_str());
  EXPECT_EQ(fromOption.error, "");
  EXPECT_EQ(fromOption.sha256, kLower);
  EXPECT_EQ(fromOption.source, "--expect-sha256");

  const ImagePin fromVariable = PinOf(std::nullopt, kUpper.c_str());
  EXPECT_EQ(fromVariable.sha256, kLower);
  EXPECT_EQ(fromVariable.source, "NORVANE_EXPECT_SHA256");

  const ImagePin none = PinOf(std::nullopt, nullptr);
  EXPECT_EQ(none.sha256, "");
  EXPECT_EQ(none.error, "");
}

TEST(ImagePin, AnythingButSixtyFourHexDigitsIsRefused) {
  for (const std::string& bad :
       {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g",
        std::string(63, 'a') + " ", " " + std::string(64, 'a'), std::string("0x") + kLower,
        std::string(32, 'a') + "\n" + std::string(31, 'a'), std::string()}) {
    const ImagePin option = PinOf(bad, nullptr);
    EXPECT_NE(option.error.find("is not 64 hexadecimal digits"), std::string::npos) << bad;
    EXPECT_EQ(option.error.find('\n'), std::string::npos) << option.error;
    EXPECT_EQ(option.sha256, "");
    // An empty variable too: a script that meant to pin must not write any image.
    const ImagePin variable = PinOf(std::nullopt, bad.c_str());
    EXPECT_NE(variable.error.find("NORVANE_EXPECT_SHA256"), std::string::npos) << bad;
    EXPECT_EQ(variable.sha256, "");
  }
}

TEST(ImagePin, AnotherImageIsRefusedNamingBothDigestsAndTheImage) {
  const ImagePin pin = PinOf(kUpper, nullptr);
  const std::string other(64, 'c');
  const std::string refusal = PinRefusal(pin, other, "TN5_V1.2_test");
  EXPECT_NE(refusal.find(kLower), std::string::npos) << refusal;
  EXPECT_NE(refusal.find(other), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("TN5_V1.2_test"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("--expect-sha256"), std::string::npos) << refusal;
  EXPECT_EQ(PinRefusal(pin, kLower, "TN5_V1.2_test"), "");
  EXPECT_EQ(PinRefusal(PinOf(std::nullopt, nullptr), other, "TN5_V1.2_test"), "");
}

}  // namespace
}  // namespace norvane::frontend
