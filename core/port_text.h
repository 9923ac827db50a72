// The text of the selected port-list entry, handed between the GUI thread (which rewrites it
// when the operator picks another port, also during a run) and the worker (which reads it when
// it opens or reopens the COM port).
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace norvane {

class PortText {
 public:
  void Set(std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.assign(text);
  }
  std::string Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace norvane
