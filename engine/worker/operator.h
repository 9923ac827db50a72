// What the update worker needs of its window: the Start control, the seconds timer and a
// blocking message with one OK. The Qt window, the Win32 window, the command line and the
// tests' recorder implement it; the worker never includes a toolkit.
#pragma once

#include <string>

namespace norvane {

enum class MessageIcon { Error, Information };

class Operator {
 public:
  virtual ~Operator() = default;
  virtual void EnableStart(bool enabled) = 0;
  // Stops the one-second timer that counts elapsedTime.
  virtual void StopSecondsTimer() = 0;
  // Shows a modal message owned by the main window and returns once the operator pressed OK.
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           MessageIcon icon) = 0;
};

}  // namespace norvane
