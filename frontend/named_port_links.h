// The links of an update started with a port named for a USB model (--port): the platform's
// links, with the named port opened in place of the USB device search. In a window the port is
// one entry of the port list, and it stands in for the search only while it is the selection:
// the operator who picks "USB" gets the search back.
#pragma once

#include <string>
#include <utility>

#include "core/shared_state.h"
#include "link/link.h"

namespace norvane::frontend {

class NamedPortLinks final : public LinkProvider {
 public:
  // `platform` and `selection` must outlive this provider. With `selection`, the port stands in
  // for the search only while the selection's port-list entry names it; without, always.
  NamedPortLinks(LinkProvider& platform, std::string port, const SharedState* selection = nullptr)
      : platform_(platform), port_(std::move(port)), selection_(selection) {}

  OpenResult OpenComPort(const std::string& name) override { return platform_.OpenComPort(name); }
  OpenResult OpenUsbDevice() override {
    const bool inPlace = selection_ == nullptr || selection_->selectedComPort.Get() == port_;
    return inPlace ? platform_.OpenComPort(port_) : platform_.OpenUsbDevice();
  }

 private:
  LinkProvider& platform_;
  const std::string port_;
  const SharedState* selection_;
};

}  // namespace norvane::frontend
