// The check of what the programs print as JSON, by nlohmann/json's strict reader (RFC 8259): a
// text is an object only when it is one complete JSON object, with nothing but white space
// around it. Nothing is kept: the tests compare the text itself where they need its contents.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace norvane::testing {

inline bool IsJsonObject(std::string_view text) {
  const auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  return !value.is_discarded() && value.is_object();
}

}  // namespace norvane::testing
