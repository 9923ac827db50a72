// The links of a window started with --port: the platform's links, with the named port standing
// in for the USB device search while it is the port list's selection. The operator who picks
// "USB" in the list gets the search back.
#pragma once

#include <string>
#include <utility>

#include "core/shared_state.h"
#include "link/link.h"

namespace norvane {

class NamedPortLinks final : public LinkProvider {
 public:
  // `platform` and `state` must outlive this provider.
  NamedPortLinks(LinkProvider& platform, const SharedState& state, std::string port)
      : platform_(platform), state_(state), port_(std::move(port)) {}

  OpenResult OpenComPort(const std::string& name) override { return platform_.OpenComPort(name); }
  OpenResult OpenUsbDevice() override {
    return state_.selectedComPort.Get() == port_ ? platform_.OpenComPort(port_)
                                                 : platform_.OpenUsbDevice();
  }

  const std::string& port() const { return port_; }

 private:
  LinkProvider& platform_;
  const SharedState& state_;
  std::string port_;
};

}  // namespace norvane
