// Appends COUNT records to a history, numbered in their port field "TAG/N", as fast as it can:
// several of these at once show that concurrent programs neither interleave nor lose a record.
// With LIMIT, the process may not make any file larger than LIMIT bytes (RLIMIT_FSIZE): the
// disk is full for it at that size, and a record that does not fit is written in part.
// usage: history_append_tool PATH TAG COUNT [LIMIT]
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/history.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: history_append_tool PATH TAG COUNT [LIMIT]\n");
    return 2;
  }
  const int count = std::atoi(argv[3]);
  if (argc == 5) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    const rlimit limit{std::strtoull(argv[4], nullptr, 10), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      std::perror("setrlimit");
      return 2;
    }
  }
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
