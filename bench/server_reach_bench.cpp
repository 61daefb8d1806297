// What the probe of the way to a database server costs, with the wizard's
// own bounds (common/bounds.h), against peers on loopback:
//   healthy stage   the database stage on the TDS stand-in, every connection
//                   opening: how many probes it runs (they run only on a
//                   failure) and what classifying each outcome costs
//   reached         the whole chain to the stand-in: lookup, connect, PRELOGIN
//   refused         a port nobody listens on
//   tcp silent      a listener whose queue is full: the connect's bound
//   prelogin silent a listener that never answers: the PRELOGIN bound
//   browser silent  a named instance whose SQL Server Browser never answers
// The last three are the longest chains a silent host can cost.
// Run: build/native/bench/server_reach_bench (needs python3 and FreeTDS, as the tests do)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/sockets/tcp_connect.h"
#include "database/bounded_connection.h"
#include "database/database_stage.h"
#include "database/server_reach.h"
#include "findings/login_cause.h"
#include "loopback_server.h"
#include "misbehaving_peer_process.h"
#include "scripted_prompt.h"
#include "stage/fake_progress_list.h"
#include "stage/page_captions.h"
#include "tds_standin_process.h"

namespace lmr {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const char* CauseName(ReachCause c) {
  switch (c) {
    case ReachCause::Reached: return "reached";
    case ReachCause::TcpRefused: return "refused";
    case ReachCause::TcpSilent: return "TCP silent";
    case ReachCause::PreloginSilent: return "PRELOGIN silent";
    case ReachCause::BrowserSilent: return "browser silent";
    default: return "other";
  }
}

void Probe(const char* what, const std::string& server, TRegistry& registry, ReachOptions options = {}) {
  const auto start = Clock::now();
  const ReachFacts f = ProbeServer(server, registry, options);
  std::printf("%-16s %9.1f ms  %s\n", what, MsSince(start), CauseName(f.cause));
}

int Main() {
  test::TdsStandin standin("bench_reach_standin",
                           test::StandinFixture("", {{"Tav", "Lumaro"}, {"School", "Lumaro"}, {"Search", "Lumaro"}}));
  InstallationResult slots;
  slots.ServerConfigFound = true;
  slots.DbServer1 = slots.DbServer5 = slots.DbServer4 = standin.Server();
  slots.DbName1 = "Tav";
  slots.DbName5 = "School";
  slots.DbName4 = "Search";
  int probes = 0;
  double stageMs = 0;
  constexpr int kStageRuns = 5;
  for (int n = 0; n < kStageRuns; ++n) {
    test::FakeProgressList list;
    FillProgressList(list, DatabaseStepCaptions());
    int current = -1;
    test::ScriptedPrompt prompt({});
    std::unique_ptr<DbConnection> product;
    DatabaseFacts facts;
    TTavXMLLogProvider writer("bench_reach.xml");
    ProgressSteps steps(list, "Complete", current);
    StageHost host{writer, steps, [](std::uint32_t) {}};
    const auto start = Clock::now();
    RunDatabaseStage(host, true, slots, &CreateBoundedOdbcConnection, prompt, product, facts, [&](const std::string&) {
      ++probes;
      return ReachFacts{};
    });
    stageMs += MsSince(start);
  }
  CheckOutcome opened{true, ""};
  constexpr int kClassified = 1000000;
  const auto start = Clock::now();
  volatile int unreached = 0;  // kept, so the loop is not optimized away
  for (int n = 0; n < kClassified; ++n) unreached = unreached + (LoginCauseOf(opened) == LoginCause::Unreached);
  const double classifyNs = MsSince(start) * 1e6 / kClassified;
  std::printf("healthy stage    %9.1f ms a run (%d runs), %d probes; classifying an outcome %.1f ns\n",
              stageMs / kStageRuns, kStageRuns, probes, classifyNs);

  TMemoryRegistry registry;
  Probe("reached", standin.Server(), registry);
  Probe("refused", test::TdsStandin::Unreachable(), registry);
  int port = 0;
  const loopback::TSocket listener = loopback::Listen(port);
  std::vector<TcpConnectResult> queued;
  for (int n = 0; n < 8; ++n) {
    TcpConnectResult r = ConnectTcp("127.0.0.1", port, 300);
    if (r.timedOut) break;
    queued.push_back(std::move(r));
  }
  Probe("tcp silent", "127.0.0.1," + std::to_string(port), registry);
  loopback::CloseSocket(listener);
  test::MisbehavingPeer silent("bench_reach_silent", "silent");
  Probe("prelogin silent", "127.0.0.1," + std::to_string(silent.Port()), registry);
  // A UDP port that takes questions and never answers: a socket bound and never read.
  const int udp = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(udp, reinterpret_cast<sockaddr*>(&a), &len);
  ReachOptions quiet;
  quiet.browserPort = ntohs(a.sin_port);
  Probe("browser silent", "127.0.0.1\\LMR", registry, quiet);
  close(udp);
  return 0;
}

}  // namespace
}  // namespace lmr

int main() { return lmr::Main(); }
