#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace tavrel::Stopwatch {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> entries;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void recordSeconds(std::string_view label, double seconds) {
    seconds = std::max(seconds, 0.0);
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(label);
    if (it == r.entries.end()) it = r.entries.emplace(std::string(label), Entry{}).first;
    it->second.seconds += seconds;
    it->second.count += 1;
}

void record(std::string_view label, platform::WallTime start) {
    recordSeconds(label, std::chrono::duration<double>(platform::clock().now() - start).count());
}

void record(std::string_view label, platform::MonoTime start) {
    recordSeconds(label, std::chrono::duration<double>(platform::clock().monotonicNow() - start).count());
}

std::map<std::string, Entry> entries() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return {r.entries.begin(), r.entries.end()};
}

std::vector<std::string> summary() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<std::pair<std::string, Entry>> sorted(r.entries.begin(), r.entries.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second.seconds > b.second.seconds; });
    std::vector<std::string> lines;
    lines.reserve(sorted.size());
    for (const auto& [label, entry] : sorted)
        lines.push_back(fmt::format("{} {:.2f} s \u00d7{}", label, entry.seconds, entry.count));
    return lines;
}

void reset() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.entries.clear();
}

Lap::Lap(std::string label) : label_(std::move(label)), start_(platform::clock().monotonicNow()) {}

Lap::~Lap() { record(label_, start_); }

}  // namespace tavrel::Stopwatch
