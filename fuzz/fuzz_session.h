// What every protocol harness sets up: a model chosen by the input, the shared state, and a
// virtual-time link whose replies come from the rest of the input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/model_catalogue.h"
#include "core/model_selection.h"
#include "core/shared_state.h"
#include "fuzz/fuzzed_replies.h"
#include "tests/support/scripted_link.h"

namespace norvane::fuzz {

class FuzzSession {
 public:
  FuzzSession(FuzzedDataProvider& input, int modelRow) : input_(input) {
    SelectModel(state, plcList[modelRow]);
    auto owned = std::make_unique<test::ScriptedLink>();
    link_ = owned.get();
    state.hSerial = std::move(owned);  // the version reads use hSerial themselves
    replies_.emplace(input_, state.selectedPLCID);
    link_->SetResponder([this](std::span<const std::uint8_t> written) {
      return replies_->Next(written);
    });
  }

  // The link's responder refers to this session.
  FuzzSession(const FuzzSession&) = delete;
  FuzzSession& operator=(const FuzzSession&) = delete;

  test::ScriptedLink& link() { return *link_; }
  bool Selected(ModelGroup group) const { return IsInGroup(state.selectedPLC, group); }

  SharedState state;

 private:
  FuzzedDataProvider& input_;
  test::ScriptedLink* link_ = nullptr;
  std::optional<FuzzedReplies> replies_;
};

// The last read of the operation that began at `firstEvent`, if it read at all.
inline const test::ScriptedLink::Event* LastRead(const test::ScriptedLink& link,
                                                 std::size_t firstEvent) {
  const auto& events = link.Events();
  for (std::size_t i = events.size(); i > firstEvent; --i) {
    if (events[i - 1].kind == test::ScriptedLink::Event::Kind::Read) return &events[i - 1];
  }
  return nullptr;
}

inline const test::ScriptedLink::Event* LastWrite(const test::ScriptedLink& link,
                                                  std::size_t firstEvent) {
  const auto& events = link.Events();
  for (std::size_t i = events.size(); i > firstEvent; --i) {
    if (events[i - 1].kind == test::ScriptedLink::Event::Kind::Write) return &events[i - 1];
  }
  return nullptr;
}

// With NORVANE_FUZZ_TRACE set, a harness tells what each operation returned: a way to see what
// a seed or a kept input drives (`NORVANE_FUZZ_TRACE=1 build-fuzz/fuzz/send_fw_fuzzer FILE`).
inline void Trace(const char* format, ...) {
  static const bool enabled = std::getenv("NORVANE_FUZZ_TRACE") != nullptr;
  if (!enabled) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

}  // namespace norvane::fuzz
