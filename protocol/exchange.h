// The exchange retry rule shared by every request/reply exchange with the PLC.
//
// One exchange writes a request and reads a reply of fixed length, and repeats both until the
// operation accepts a reply or one of the two failure counts (writes, reads) reaches its limit.
// errCounter shows the count of the kind that failed last (and, while a read is pending, the
// read failures so far); totalErrCounter grows by one for every failure of either kind.
// Attempts follow each other at once: the only waiting is inside the link's time-outs, and
// nothing is discarded between attempts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

#include "engine/shared_state.h"
#include "link/link.h"

namespace norvane {

// A non-owning reference to a callable, so that an exchange can call back into its operation
// without allocating.
template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  // A plain function.
  FunctionRef(R (*function)(Args...))  // NOLINT: implicit by design
      : function_(function), call_([](const FunctionRef& self, Args... args) -> R {
          return self.function_(std::forward<Args>(args)...);
        }) {}

  // A lambda or other callable object; it must outlive the reference.
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
             !std::is_function_v<std::remove_reference_t<F>> &&
             !std::is_pointer_v<std::remove_cvref_t<F>> &&
             std::is_invocable_r_v<R, F&, Args...>)
  FunctionRef(F&& f)  // NOLINT: implicit by design
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](const FunctionRef& self, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(self.object_))(
              std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(*this, std::forward<Args>(args)...); }

 private:
  union {
    void* object_;
    R (*function_)(Args...);
  };
  R (*call_)(const FunctionRef&, Args...);
};

// How an operation judges one reply.
enum class Verdict {
  Accept,        // the exchange succeeds
  ReadFailure,   // count the read as failed and send the request again
  WriteFailure,  // count a write failure (an operation's own follow-up write came up short)
  Stop,          // end the exchange at once, counting nothing; the operation decides the result
};

enum class ExchangeEnd { Accepted, Stopped, Exhausted };

// Failures of one kind that end an exchange: the sixth write failure or the sixth read failure.
inline constexpr std::uint8_t kExchangeFailureLimit = 6;

// The judge sees the reply buffer after the read and the number of bytes that arrived.
using ReplyJudge = FunctionRef<Verdict(std::span<std::uint8_t> reply, std::size_t countRead)>;

// Runs one exchange. Before each read errCounter is set to the read failures so far and the
// whole reply buffer is cleared; one read of reply.size() bytes follows. A failed write leaves
// the buffer untouched, so after the exchange it holds what the last read left there.
// `failureLimit` is 6 for every exchange except the single-attempt erase steps of the
// 4 KiB-sector loaders, which give up at the first failure.
ExchangeEnd Exchange(SharedState& state, Link& link, std::span<const std::uint8_t> request,
                     std::span<std::uint8_t> reply, ReplyJudge judge,
                     std::uint8_t failureLimit = kExchangeFailureLimit);

}  // namespace norvane
