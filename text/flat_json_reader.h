// Reads one flat JSON object (strings, numbers and booleans as member values), which is what a
// line of the history holds. Anything else, a nested value or text after the object included,
// is no such object.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace norvane::text {

using FlatValue = std::variant<std::string, double, bool>;
using FlatObject = std::map<std::string, FlatValue, std::less<>>;

std::optional<FlatObject> ReadFlatObject(std::string_view text);

}  // namespace norvane::text
