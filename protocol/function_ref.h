// A non-owning reference to a callable, so that an exchange can call back into its operation
// without allocating.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace norvane {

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
           !std::is_pointer_v<std::remove_cvref_t<F>> && std::is_invocable_r_v<R, F&, Args...>)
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

}  // namespace norvane
