// The main() of benchmarks that print an interleaved table after their
// Google Benchmark rows: --rounds=N sets the table's rounds, --tables-only
// and --no-tables run one of the two parts; every other argument goes to
// Google Benchmark.
#ifndef BENCH_BENCH_MAIN_H
#define BENCH_BENCH_MAIN_H

namespace bench_main {

// rounds: the table's default in, the chosen count out (at least 1).
int run(int argc, char **argv, int &rounds, void (*printTables)());

}  // namespace bench_main

#endif
