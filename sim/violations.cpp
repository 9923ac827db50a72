/*
 * Folds a run of equal sentences into one counted entry and writes the count out only in List.
 */
#include "sim/violations.h"

namespace norvane::sim {

void Violations::Add(std::string sentence) {
  // Only the last entry is compared, so A, A, B, A leaves three.
  if (!entries_.empty() && entries_.back().text == sentence) {
    ++entries_.back().count;
    return;
  }
  entries_.push_back({std::move(sentence), 1});
}

std::vector<std::string> Violations::List() const {
  std::vector<std::string> list;
  list.reserve(entries_.size());
  for (const Entry& e : entries_) {
    list.push_back(e.count == 1 ? e.text
                                : e.text + " (repeated " + std::to_string(e.count) + " times)");
  }
  return list;
}

}  // namespace norvane::sim
