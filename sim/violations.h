// The list of everything the host did against the protocol, as clear sentences. A sentence
// repeated right after itself is kept once with a count, so that a fault repeated on every
// block does not bury the others.
#pragma once

#include <string>
#include <vector>

namespace norvane::sim {

class Violations {
 public:
  void Add(std::string sentence);
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }  // sentences, repeats counted once
  // Each sentence, with " (repeated N times)" when it came N times in a row.
  std::vector<std::string> List() const;

 private:
  struct Entry {
    std::string text;
    int count;
  };
  std::vector<Entry> entries_;
};

}  // namespace norvane::sim
