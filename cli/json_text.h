// The objects of --json: one per line, each with an "event" member.
#pragma once

#include <string>
#include <string_view>

#include "cli/status_text.h"
#include "engine/operator.h"
#include "text/json_string.h"

namespace norvane::cli {

// `text` as a JSON string, quotes included (the one writer the history uses too).
using text::JsonString;

std::string StatusEvent(const StatusSample& s);
std::string PromptEvent(std::string_view text, std::string_view caption);

struct ResultFields {
  std::string_view result;    // "success", "failure", "usage-error" or "interrupted"
  int exitStatus = 1;
  std::string_view message;
  std::string_view caption;   // empty: the member is left out
  // The reason the record has (why the link could not be opened, the PLC unplugged from a
  // station's slot); empty: left out.
  std::string_view reason;
  std::string_view signal;    // "SIGINT" and so on for an interrupted run; empty: left out
  bool hasIcon = false;
  MessageIcon icon = MessageIcon::Error;
};
std::string ResultEvent(const ResultFields& fields);

}  // namespace norvane::cli
