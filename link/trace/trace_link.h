// Decorators that write everything crossing the link to a trace (link/trace/trace_sink.h): each
// open and close, line-profile and time-out-profile change, write, read, discard and time-out.
// A firmware block frame is one line with its block number, not its bytes; every other frame
// is shown in hex, every byte of it, with its printable ASCII beside it.
#pragma once

#include <memory>

#include "link/link.h"
#include "link/trace/trace_sink.h"

namespace norvane::trace {

class TraceLink final : public Link {
 public:
  TraceLink(std::unique_ptr<Link> inner, TraceSink& sink);
  ~TraceLink() override;

  void ConfigureLine(LineProfile profile) override;
  void SetTimeouts(TimeoutProfile profile) override;
  std::size_t Write(std::span<const std::uint8_t> bytes) override;
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  std::size_t DiscardInput() override;
  bool Gone() const override { return inner_->Gone(); }

 private:
  std::unique_ptr<Link> inner_;
  TraceSink& sink_;
  TimeoutProfile timeouts_ = TimeoutProfile::Standard;
  std::uint64_t blocks_ = 0;  // block frames written on this link, repeats included
};

class TraceLinkProvider final : public LinkProvider {
 public:
  TraceLinkProvider(std::unique_ptr<LinkProvider> inner, TraceSink& sink);

  OpenResult OpenComPort(const std::string& name) override;
  OpenResult OpenUsbDevice() override;

 private:
  OpenResult Traced(OpenResult result, const std::string& what);

  std::unique_ptr<LinkProvider> inner_;
  TraceSink& sink_;
};

}  // namespace norvane::trace
