#include "soak/retry_budget.h"

#include "link/link.h"
#include "link/timeout_profiles.h"

namespace norvane::soak {

namespace {

using std::chrono::microseconds;

constexpr long long kAttemptsPerExchange = 11;
constexpr long long kExchangesPerPass = 5;  // handshake + ID + two reads (or version) + update
constexpr std::chrono::seconds kLongestReconnectWait{5};

}  // namespace

microseconds RetryBudget(int passes, std::uint32_t eraseSteps, std::uint32_t blocks) {
  const TimeoutValues wake = TimeoutsOf(TimeoutProfile::WakeUp);
  const TimeoutValues standard = TimeoutsOf(TimeoutProfile::Standard);
  const microseconds wakeUp = 5 * wake.writeTotal + 10 * wake.readTotal;
  const TimeoutValues late = TimeoutsOf(TimeoutProfile::LateReply);
  // A loader attempt may also wait for a late reply and then for a quiet line after a refused
  // reply; both counted for every attempt, to be safe.
  const microseconds attempt = standard.writeTotal + standard.readTotal + late.readTotal +
                               standard.readTotal;
  const microseconds exchange = kAttemptsPerExchange * attempt;
  const microseconds eraseRequest = kAttemptsPerExchange * (attempt + standard.writeTotal);
  const microseconds pass = wakeUp + kExchangesPerPass * exchange + eraseRequest +
                            microseconds(kLongestReconnectWait);
  const long long loaderExchanges = static_cast<long long>(eraseSteps) + 1 + blocks + 1;
  // After the ACK of "UPDATE" and after the end of transfer the line must stay quiet for one
  // standard read each.
  return passes * pass + loaderExchanges * exchange + 2 * standard.readTotal;
}

}  // namespace norvane::soak
