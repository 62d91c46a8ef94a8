#pragma once

// Timing for the benchmark programs: each contender runs several times in
// turn with the other, and the median of its runs stands for it.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tavrel::bench {

inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Comparison {
    double reference = 0;  // median seconds of the floor
    double ours = 0;       // median seconds of our code
};

// One warm-up of each, then `runs` alternating runs ($TAVREL_BENCH_RUNS
// when set, say 1 under a profiler).
inline Comparison compare(int runs, const std::function<void()>& reference, const std::function<void()>& ours) {
    if (const char* asked = std::getenv("TAVREL_BENCH_RUNS"); asked && std::atoi(asked) > 0) runs = std::atoi(asked);
    reference();
    ours();
    std::vector<double> referenceTimes, ourTimes;
    for (int i = 0; i < runs; ++i) {
        referenceTimes.push_back(secondsOf(reference));
        ourTimes.push_back(secondsOf(ours));
    }
    return {median(referenceTimes), median(ourTimes)};
}

// The ratio comes last: reference time over ours, 1.0 being as fast as the
// floor.
inline void report(const Comparison& c, std::string_view referenceName, std::string_view ourName) {
    fmt::print("{:<40} {:9.2f} ms\n", referenceName, c.reference * 1000);
    fmt::print("{:<40} {:9.2f} ms\n", ourName, c.ours * 1000);
    fmt::print("ratio (reference / ours): {:.3f}\n", c.reference / c.ours);
}

}  // namespace tavrel::bench
