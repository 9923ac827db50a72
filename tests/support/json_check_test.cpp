#include "tests/support/json_check.h"

#include <gtest/gtest.h>

namespace norvane::testing {
namespace {

TEST(JsonCheck, TakesOneWholeObjectOnly) {
  // clang-format off
  struct Case {
    const char* text;
    bool object;
  } cases[] = {
      {R"({"event":"result","exitStatus":1,"message":"a \"quoted\" \u00e9 text"})", true},
      {R"( {"a":[1,-2.5e3,true,false,null,{}],"b":""} )", true},
      {"{}", true},
      {R"([{"a":1}])", false},            // an array, not an object
      {R"({"a":1}{"b":2})", false},       // two values
      {R"({"a":1,})", false},             // a trailing comma
      {R"({a:1})", false},                // an unquoted name
      {R"({"a":01})", false},             // a leading zero
      {R"({"a":"\x41"})", false},         // no such escape
      {"{\"a\":\"line\nend\"}", false},   // a raw control character in a string
      {R"({"a":"open})", false},          // an unterminated string
      {R"({"a":tru})", false},
      {R"({"event":"result")", false},    // cut short
      {"", false},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(IsJsonObject(c.text), c.object) << c.text;
}

}  // namespace
}  // namespace norvane::testing
