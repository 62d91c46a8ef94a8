#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace tavrel {

// Runs job(i) for every i below `count` on at most `limit` threads (the
// caller's among them) and returns when all are done; each index runs once.
template <class Job>
void forEachBounded(std::size_t count, std::size_t limit, Job&& job) {
    if (count == 0) return;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) job(i);
    };
    const std::size_t helpers = std::min(count, std::max<std::size_t>(limit, 1)) - 1;
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
    work();
}

}  // namespace tavrel
