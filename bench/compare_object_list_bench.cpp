// CompareObjectList with 100,000 database names against a 100,000-line
// reference list, letter case differing throughout (Cyrillic included).
// The names come from an in-memory connection, so the figure is the
// comparison's, not the server's. Run: build/native/bench/compare_object_list_bench
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "database/database_stage.h"
#include "database/fake_db_connection.h"

namespace {

constexpr int kNames = 100000;

std::string Name(int i) { return "\xD4\xF3\xED\xEA\xF6\xE8\xFF_Calc_" + std::to_string(i); }  // Функция_Calc_n

// The same name in other letter case.
std::string Upper(std::string s) {
  for (char& c : s) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z') c = static_cast<char>(b - 32);
    if (b >= 0xE0) c = static_cast<char>(b - 32);
  }
  return s;
}

// Reference list of every name but each `gap`-th, upper-cased.
void BM_CompareObjectList(benchmark::State& state) {
  const int gap = static_cast<int>(state.range(0));
  lmr::test::FakeDbConnection connection(std::vector<std::string>{"NAME"});
  connection.script->isOpen = true;
  std::ofstream list("DBObjects_Func.txt", std::ios::binary | std::ios::trunc);
  for (int i = 0; i < kNames; ++i) {
    connection.script->rows.push_back({Name(i)});
    if (gap == 0 || i % gap != 0) list << Upper(Name(i)) << "\r\n";
  }
  list.close();
  std::size_t missing = 0;
  for (auto _ : state) missing = lmr::CompareObjectList("Func", &connection).size();
  state.counters["missing"] = static_cast<double>(missing);
  state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_CompareObjectList)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
