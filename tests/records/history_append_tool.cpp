// Appends COUNT records to a history, numbered in their port field "TAG/N", as fast as it can:
// two of these at once show that concurrent programs neither interleave nor lose a record.
// usage: history_append_tool PATH TAG COUNT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/history.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: history_append_tool PATH TAG COUNT\n");
    return 2;
  }
  const int count = std::atoi(argv[3]);
  norvane::records::HistoryRecord r;
  r.program = "history_append_tool";
  r.model = "BT600";
  // Longer than a pipe's atomic write, so that a record split in two would show.
  r.message = std::string(6000, 'm');
  for (int i = 0; i < count; ++i) {
    r.port = std::string(argv[2]) + "/" + std::to_string(i);
    const std::string error = norvane::records::AppendHistory(argv[1], r);
    if (!error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
