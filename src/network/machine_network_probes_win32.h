#pragma once
// The network stage's probes as this machine answers them; the two that wait
// on the outside world run under the wizard's bounds, beside a live window.
#include "common/bounded_call.h"
#include "common/bounds.h"
#include "network/network_stage.h"
#include "network/network_utils_win32.h"

namespace lmr {

class MachineNetworkProbes : public NetworkProbes {
 public:
  // A probe past its bound finds the port closed, as a probe that timed out does.
  bool IsLocalPortOpen(std::uint16_t port) override {
    try {
      return CallWithin("127.0.0.1:" + std::to_string(port), kPortProbeBoundMs,
                        [port] { return lmr::IsLocalPortOpen(port); });
    } catch (const BoundExceeded&) {
      return false;
    }
  }
  bool CurrentUserIsAdmin() override { return lmr::CurrentUserIsAdmin(); }
  bool NetworkPresent() override { return lmr::NetworkPresent(); }
  // Past its bound the state is unanswered: not connected, of the unknown kind.
  bool InternetConnectionState(std::uint32_t& flags) override {
    struct Answer {
      bool connected;
      std::uint32_t flags;
    };
    try {
      const Answer answer = CallWithin("the internet connection state", kInternetStateBoundMs, [] {
        std::uint32_t f = 0;
        const bool connected = lmr::InternetConnectionState(f);
        return Answer{connected, f};
      });
      flags = answer.flags;
      return answer.connected;
    } catch (const BoundExceeded&) {
      return false;
    }
  }
  void GetAdaptersList(TAdaptersStructList& list) override { lmr::GetAdaptersList(list); }
};

}  // namespace lmr
