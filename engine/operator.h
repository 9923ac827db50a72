// What the update worker needs of its window: the Start control, the seconds timer and a
// blocking message with one OK. The Qt window, the Win32 window, the command line and the
// tests' recorder implement it; the worker never includes a toolkit.
#pragma once

#include <string>

namespace norvane {

enum class MessageIcon { Error, Information };

// What a message is to the run, so that no front end has to tell it from its text or from
// the state of the seconds timer.
enum class MessageKind {
  Prompt,       // a reconnect prompt: the run goes on once the operator pressed OK
  Failure,      // the run's final message: it failed
  OpenFailure,  // the run's final message: the link could not be opened at the start
  Success,      // the run's final message: the firmware was written
};

struct OperatorMessage {
  MessageKind kind = MessageKind::Failure;
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::Error;
  // Why the system could not open the link, in a sentence: set on an OpenFailure, and on a
  // Failure that followed a reopen (after a prompt) that failed. Empty otherwise, unless an
  // operator around the window's knows why the update failed (a station's slot: the PLC was
  // unplugged); the record keeps it either way.
  std::string reason;
};

// Whether the message ends the run (every kind but the prompt).
inline bool IsFinal(MessageKind kind) { return kind != MessageKind::Prompt; }

class Operator {
 public:
  virtual ~Operator() = default;
  virtual void EnableStart(bool enabled) = 0;
  // Stops the one-second timer that counts elapsedTime.
  virtual void StopSecondsTimer() = 0;
  // Shows a modal message owned by the main window and returns once the operator pressed OK.
  virtual void ShowMessage(const OperatorMessage& message) = 0;
};

}  // namespace norvane
