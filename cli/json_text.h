// The objects of --json: one per line, each with an "event" member.
#pragma once

#include <string>
#include <string_view>

#include "cli/status_text.h"
#include "engine/operator.h"
#include "text/json.h"

namespace norvane::cli {

// An object's text, and `text` as a JSON string, quotes included (the writer the history uses
// too).
using text::JsonString;
using text::JsonText;

text::Json StatusEvent(const StatusSample& s);
text::Json PromptEvent(std::string_view text, std::string_view caption);

struct ResultFields {
  std::string_view result;  // "success", "failure", "usage-error" or "interrupted"
  int exitStatus = 1;
  std::string_view message;
  std::string_view caption;  // empty: the member is left out
  // The reason the record has (why the link could not be opened, the PLC unplugged from a
  // station's slot); empty: left out.
  std::string_view reason;
  std::string_view signal;  // "SIGINT" and so on for an interrupted run; empty: left out
  bool hasIcon = false;
  MessageIcon icon = MessageIcon::Error;
};
text::Json ResultEvent(const ResultFields& fields);

}  // namespace norvane::cli
