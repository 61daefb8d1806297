// The bounded-call facility's own cost: a call that returns at once, made
// through CallWithin (worker thread, end signal, wait) and directly, per call.
// A plain program with its own timing, so it runs natively and under Wine:
//   bounded_call_bench [CALLS]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/threads/bounded_call.h"

namespace {

volatile int g_sink = 0;

int Immediate(int n) { return n + 1; }

template <class F>
double MicrosecondsPerCall(int calls, F call) {
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < calls; ++n) g_sink = call(n);
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  return took.count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 2000;
  int (*volatile direct)(int) = &Immediate;  // not folded away
  const double plain = MicrosecondsPerCall(calls, [direct](int n) { return direct(n); });
  const double bounded = MicrosecondsPerCall(
      calls, [direct](int n) { return lmr::CallWithin("bench", 1000, [direct, n] { return direct(n); }); });
  std::printf("calls: %d\ndirect: %.3f us per call\nthrough CallWithin: %.1f us per call\n", calls, plain, bounded);
  return 0;
}
