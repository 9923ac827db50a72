#include "frontend/update_context.h"

#include <utility>

#include "build_config.h"
#include "link/trace/trace_link.h"

namespace norvane::frontend {

namespace {

// Links that belong to someone else, for a decorator that holds what it decorates.
class BorrowedLinks final : public LinkProvider {
 public:
  explicit BorrowedLinks(LinkProvider& links) : links_(links) {}
  OpenResult OpenComPort(const std::string& name) override { return links_.OpenComPort(name); }
  OpenResult OpenUsbDevice() override { return links_.OpenUsbDevice(); }

 private:
  LinkProvider& links_;
};

StoppableClock ClockOf(const UpdateParts& parts) {
  return parts.clock != nullptr ? StoppableClock(*parts.clock, parts.stop)
                                : StoppableClock(parts.stop, parts.timeDivisor);
}

}  // namespace

LinkProvider& UpdateContext::Traced(std::unique_ptr<LinkProvider>& holder, LinkProvider& links,
                                    trace::TraceSink* trace) {
  if (trace == nullptr) return links;
  holder = std::make_unique<trace::TraceLinkProvider>(std::make_unique<BorrowedLinks>(links),
                                                      *trace);
  return *holder;
}

LinkProvider& UpdateContext::Named(std::optional<NamedPortLinks>& holder, LinkProvider& links,
                                   const UpdateParts& parts) {
  if (!parts.namedPort) return links;
  holder.emplace(links, *parts.namedPort, parts.namedPortWhileSelected ? &parts.state : nullptr);
  return *holder;
}

UpdateContext::UpdateContext(UpdateParts parts)
    : state_(parts.state),
      window_(parts.window),
      stop_(parts.stop),
      stoppable_(Named(named_, Traced(traced_, parts.links, parts.trace), parts), parts.stop),
      clock_(ClockOf(parts)),
      params_{&parts.window, &parts.state, &stoppable_, &clock_} {
  if (parts.history) KeepHistory(std::move(*parts.history));
}

records::UpdateRecorder& UpdateContext::KeepHistory(HistoryFacts facts) {
  recorder_ = std::make_unique<records::UpdateRecorder>(
      window_, state_, std::move(facts.program), std::move(facts.frontEnd),
      std::string(build::kVersion), std::move(facts.image), std::move(facts.path));
  params_.window = recorder_.get();
  return *recorder_;
}

}  // namespace norvane::frontend
