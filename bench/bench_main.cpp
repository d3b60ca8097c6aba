/*
 * Strips the table options from the command line before Google Benchmark parses the rest, then
 * runs the registered benchmarks and after them the caller's table; giving both skip options runs
 * neither.
 */
#include "bench/bench_main.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench_main {

int run(int argc, char **argv, int &rounds, void (*printTables)()) {
    std::vector<char *> args;
    bool tablesOnly = false, noTables = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // A count of 0, or text that atoi reads as 0, becomes one round.
        if (a.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(a.c_str() + 9));
        else if (a == "--tables-only")
            tablesOnly = true;
        else if (a == "--no-tables")
            noTables = true;
        else
            args.push_back(argv[i]);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (!tablesOnly) benchmark::RunSpecifiedBenchmarks();
    if (!noTables) printTables();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_main
