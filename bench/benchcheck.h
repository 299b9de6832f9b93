#pragma once
// What every benchmark checks of its figures, the engine's and the plain SQL's alike.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

enum class BenchEngine { SQLite, PostgreSQL };

// Figures that do not add up (a plain statement that found no rows, a run that wrote fewer
// than it should) make the benchmark an error, told on stderr, and the program's exit status
// 1: never a time.
inline bool &benchFailed()
{
    static bool failed = false;
    return failed;
}

inline void failBench(benchmark::State &state, const std::string &why)
{
    std::fprintf(stderr, "ERROR: %s\n", why.c_str());
    state.SkipWithError(why.c_str());
    benchFailed() = true;
}

// True when `got` rows are what was wanted (and some); else the benchmark fails.
inline bool expectRows(benchmark::State &state, long long got, long long want, const char *what)
{
    if (got == want && got > 0)
        return true;
    failBench(state, std::string(what) + ": " + std::to_string(got) + " rows, " + std::to_string(want) + " expected");
    return false;
}

// The seconds of every run of a benchmark on each engine, and their median.
struct BenchTimes {
    std::map<BenchEngine, std::vector<double>> runs;
    void add(BenchEngine e, double seconds) { runs[e].push_back(seconds); }
    double median(BenchEngine e) const
    {
        auto it = runs.find(e);
        if (it == runs.end() || it->second.empty())
            return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

