// An X display of the test's own (Xvfb) and key presses sent to it through the XTEST extension
// (xdotool), as the X server delivers a keyboard's: to the window that has the input focus,
// with whatever timing the server and the client's event queue give them.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace norvane::testing {

class VirtualDisplay {
 public:
  // Starts Xvfb on a free display number and points DISPLAY at it; the Qt platform of the
  // process becomes xcb. Call before the first EnsureApplication.
  VirtualDisplay();
  ~VirtualDisplay();  // ends the server (bounded)
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // "" once the server runs, else why it does not.
  const std::string& error() const { return error_; }

 private:
  int pid_ = -1;
  std::string error_;
};

// Presses and releases the named keys ("Return", "Escape") one after another through XTEST.
// Returns "" or why the presses could not be sent.
std::string PressRealKeys(const QStringList& keys);
// Holds the named key down for `heldMs` (the server repeats it meanwhile, as a keyboard's
// held key repeats), then releases it.
std::string HoldRealKey(const QString& key, int heldMs);

}  // namespace norvane::testing
