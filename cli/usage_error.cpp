#include "cli/usage_error.h"

#include "cli/exit_status.h"
#include "cli/json_text.h"

namespace norvane::cli {

int UsageError(Console& console, bool json, const std::string& sentence) {
  console.Err(sentence);
  if (json) {
    ResultFields fields;
    fields.result = "usage-error";
    fields.exitStatus = kExitUsage;
    fields.message = sentence;
    console.Out(JsonText(ResultEvent(fields)));
  }
  return kExitUsage;
}

}  // namespace norvane::cli
