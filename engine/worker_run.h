// One run of the update worker as its passes see it: the parts of BurnParams, the current link
// and the message-box conventions (which kind of box stops the seconds timer, and when, and
// what each box tells the front end besides its text).
#pragma once

#include <string>
#include <string_view>

#include "engine/burn_params.h"
#include "engine/model_checks.h"

namespace norvane {

// Opens the link of the selection: the USB device for a model of UsbModels, otherwise the COM
// port that selectedComPort names at this moment. A link that cannot be opened always comes
// with a reason.
OpenResult OpenSelectedLink(const SharedState& state, LinkProvider& links);

class WorkerRun {
 public:
  explicit WorkerRun(const BurnParams& params);

  SharedState& state() const { return state_; }
  Operator& window() const { return window_; }
  LinkProvider& links() const { return links_; }
  Clock& clock() const { return clock_; }

  // The link the protocol operations use. An empty hSerial (a reopen that failed) acts as a
  // line that takes nothing and answers nothing, so the next exchange simply gets no reply.
  Link& link() const;

  // Opens the link into hSerial: the USB device for a model of UsbModels, otherwise the COM
  // port that selectedComPort names at this moment. Returns whether a link was opened; when
  // it was not, the system's reason is kept for the message that reports it.
  bool OpenLink() const;
  // Closes hSerial (nothing happens when no link is open).
  void CloseLink() const;

  // A failure: the seconds timer stops, then the "ERROR" box. When the last open of the link
  // failed (a reopen after a prompt), the box carries that open's reason.
  void Fail(std::string_view text) const;
  // The link could not be opened at the start: as Fail, an OpenFailure with the reason.
  void FailToOpen(std::string_view text) const;
  // The loader-version gate's failure: the "ERROR" box first; the seconds timer stops once the
  // operator has closed it, so the elapsed time keeps counting while it is open.
  void FailThenStopTimer(std::string_view text) const;
  // A model check's refusal: Fail, or FailThenStopTimer for the loader-version gate.
  void Refuse(const Refusal& refusal) const;
  // The success message: the seconds timer stops, then the information box, "Information" over
  // USB and "INFORMATION" over a COM port.
  void Succeed(std::string_view text) const;
  // A reconnect prompt: "Information" box; the seconds timer keeps running.
  void Prompt(std::string_view text) const;

 private:
  Operator& window_;
  SharedState& state_;
  LinkProvider& links_;
  Clock& clock_;
  // The system's reason for the last open that failed; empty once an open succeeded.
  mutable std::string openFailure_;
};

}  // namespace norvane
