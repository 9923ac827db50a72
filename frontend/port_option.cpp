/*
 * Reads the arguments left to right, taking the word after --port or the text after --port= as the
 * name and collecting the rest as ignored. A fault returns at once through Refused, which drops
 * the port and ignored arguments gathered so far.
 */
#include "frontend/port_option.h"

#include "text/control_characters.h"

namespace norvane::frontend {

namespace {

constexpr std::string_view kPortOption = "--port";

PortOption Refused(PortOptionFault fault) { return PortOption{std::nullopt, fault, {}}; }

}  // namespace

PortOption ParsePortOption(std::span<const std::string_view> arguments) {
  PortOption result;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    std::string_view name;
    if (argument == kPortOption) {
      name = i + 1 < arguments.size() ? arguments[++i] : std::string_view{};
    } else if (argument.size() > kPortOption.size() && argument.starts_with(kPortOption) &&
               argument[kPortOption.size()] == '=') {
      name = argument.substr(kPortOption.size() + 1);
    } else {
      result.ignored.emplace_back(argument);
      continue;
    }
    // Tested before the name, so "--port COM3 --port" is GivenTwice, not MissingName.
    if (result.port) return Refused(PortOptionFault::GivenTwice);
    if (name.empty()) return Refused(PortOptionFault::MissingName);
    if (HoldsControlCharacters(name)) return Refused(PortOptionFault::ControlCharacters);
    result.port = std::string(name);
  }
  return result;
}

}  // namespace norvane::frontend
