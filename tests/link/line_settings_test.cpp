// The termios fields each line profile sets, on the settings themselves: a pseudo-terminal
// cannot show character size and parity (its driver forces 8 data bits without parity).
#include "link/posix/line_settings.h"

#include <gtest/gtest.h>

#include <termios.h>

#include <cstring>

namespace norvane {
namespace {

// Settings a port might report: 8O2 at 19200 with mark/space parity, hardware flow control,
// parity checking and XON/XOFF in effect.
termios Reported() {
  termios tio{};
  tio.c_iflag = INPCK | IXON | IXOFF | IXANY | ICRNL;
  tio.c_oflag = OPOST | ONLCR;
  tio.c_cflag = CS8 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL | CREAD;
  tio.c_lflag = ICANON | ECHO | ISIG;
  tio.c_cc[VSTART] = 0x11;
  tio.c_cc[VSTOP] = 0x13;
  tio.c_cc[VMIN] = 4;
  cfsetispeed(&tio, B19200);
  cfsetospeed(&tio, B19200);
  return tio;
}

constexpr tcflag_t kProfileBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CBAUD | CBAUDEX;

struct ProfileCase {
  LineProfile profile;
  speed_t speed;
  tcflag_t frame;  // character size and parity bits the profile must leave
};

class LineSettingsTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(LineSettingsTest, SetsTheProfileFieldsAndNothingElse) {
  const termios before = Reported();
  const termios after = WithLineProfile(before, GetParam().profile);
  EXPECT_EQ(cfgetospeed(&after), GetParam().speed);
  EXPECT_EQ(cfgetispeed(&after), GetParam().speed);
  EXPECT_EQ(after.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), GetParam().frame);
  EXPECT_EQ(after.c_cflag & ~kProfileBits, before.c_cflag & ~kProfileBits);
  // Software flow control goes off; every other input flag stays.
  EXPECT_EQ(after.c_iflag & (IXON | IXOFF | IXANY), 0u);
  EXPECT_EQ(after.c_iflag, before.c_iflag & ~static_cast<tcflag_t>(IXON | IXOFF | IXANY));
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
}

TEST_P(LineSettingsTest, DoesNotDependOnTheProfileBefore) {
  const termios direct = WithLineProfile(Reported(), GetParam().profile);
  for (LineProfile earlier : {LineProfile::Application, LineProfile::Transfer}) {
    const termios after = WithLineProfile(WithLineProfile(Reported(), earlier), GetParam().profile);
    EXPECT_EQ(after.c_cflag, direct.c_cflag);
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, LineSettingsTest,
                         ::testing::Values(ProfileCase{LineProfile::Application, B9600,
                                                       CS7 | PARENB},
                                           ProfileCase{LineProfile::Transfer, B115200, CS8}));

}  // namespace
}  // namespace norvane
