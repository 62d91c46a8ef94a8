#include "QVXCore/Monitor/LiveRing.h"

#include <algorithm>
#include <cstring>

namespace tavrel {

namespace {

void copyFrames(float* to, const float* from, int64_t count) {
    if (count > 0) std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(float));
}

}  // namespace

LiveRing::LiveRing()
    : left_(std::make_unique_for_overwrite<float[]>(capacity)), right_(std::make_unique_for_overwrite<float[]>(capacity)) {}

void LiveRing::setOn(bool on) {
    const bool was = on_.exchange(on);
    if (on && !was) {
        tail_.fetch_add(head_.fetch_add(0) - tail_.fetch_add(0));
        lost_.store(0);
    }
}

void LiveRing::write(const float* left, const float* right, int64_t count) {
    if (count <= 0) return;
    const int64_t head = head_.fetch_add(0);
    const int64_t tail = tail_.fetch_add(0);
    if (head - tail + count > capacity) {
        lost_.fetch_add(count);
        return;
    }
    const int64_t p = head % capacity;
    const int64_t first = std::min(count, capacity - p);
    copyFrames(left_.get() + p, left, first);
    copyFrames(right_.get() + p, right, first);
    copyFrames(left_.get(), left + first, count - first);
    copyFrames(right_.get(), right + first, count - first);
    head_.fetch_add(count);
}

int64_t LiveRing::read(float* left, float* right, int64_t max) {
    const int64_t tail = tail_.fetch_add(0);
    const int64_t head = head_.fetch_add(0);
    const int64_t n = std::min(head - tail, std::max<int64_t>(max, 0));
    if (n <= 0) return 0;
    const int64_t p = tail % capacity;
    const int64_t first = std::min(n, capacity - p);
    copyFrames(left, left_.get() + p, first);
    copyFrames(right, right_.get() + p, first);
    copyFrames(left + first, left_.get(), n - first);
    copyFrames(right + first, right_.get(), n - first);
    tail_.fetch_add(n);
    return n;
}

}  // namespace tavrel
