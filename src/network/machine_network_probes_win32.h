#pragma once
// The network stage's probes as this machine answers them; those that wait on
// the network stack run under the wizard's bounds, beside a live window.
#include "common/threads/bounded_call.h"
#include "common/bounds.h"
#include "network/network_stage.h"
#include "network/network_utils_win32.h"

namespace lmr {

class MachineNetworkProbes : public NetworkProbes {
 public:
  std::vector<bool> LocalPortsOpen(const std::vector<std::uint16_t>& ports) override {
    return ProbeSideBySide(ports, &lmr::IsLocalPortOpen, kPortProbeBoundMs);
  }
  bool CurrentUserIsAdmin() override { return lmr::CurrentUserIsAdmin(); }
  std::optional<bool> ProcessElevated() override { return lmr::ProcessElevated(); }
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
  void GetAdaptersList(TAdaptersStructList& list) override {
    list = CallWithin("the network adapter table", kAdapterTableBoundMs, [] {
      TAdaptersStructList table;
      lmr::GetAdaptersList(table);
      return table;
    });
  }
};

}  // namespace lmr
