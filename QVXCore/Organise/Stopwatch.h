#pragma once

#include "Platform/System/Clock.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The process-wide step timings: every run of a step adds its seconds to the
// step's running total. Drives record from their own threads while a report
// may read; every operation holds the one lock for its whole body.
namespace Stopwatch {

struct Entry {
    double seconds = 0;
    int count = 0;
    bool operator==(const Entry&) const = default;
};

// Adds the time from start to now (the injected clock) to the label's total
// and 1 to its count. Time that runs backwards counts as nothing.
void record(std::string_view label, platform::WallTime start);
void record(std::string_view label, platform::MonoTime start);
// For a step whose length is already known (a fixed pause).
void recordSeconds(std::string_view label, double seconds);

// A copy of every entry, by label.
std::map<std::string, Entry> entries();
// One line per step, longest total first: "name 2.25 s ×2".
std::vector<std::string> summary();
void reset();

// Records the time from its construction to its end under one label.
class Lap {
public:
    explicit Lap(std::string label);
    ~Lap();
    Lap(const Lap&) = delete;
    Lap& operator=(const Lap&) = delete;

private:
    std::string label_;
    platform::MonoTime start_;
};

}  // namespace Stopwatch
}  // namespace tavrel
