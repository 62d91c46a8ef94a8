#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace tavrel {

// One thread that waits on many descriptors (epoll) and hands each
// readiness to its owner, who moves the work to a serial queue. A
// descriptor fires once and stays quiet until rearmed, so a queued handler
// never races another readiness of the same descriptor. While `ticking` is
// on the thread also calls `tick` about once a second of real time, for
// deadlines kept on the injected clock.
class ReadinessThread {
public:
    using Ready = std::function<void(std::uint64_t key)>;
    ReadinessThread(Ready ready, std::function<void()> tick);
    ~ReadinessThread();  // stops and joins
    ReadinessThread(const ReadinessThread&) = delete;
    ReadinessThread& operator=(const ReadinessThread&) = delete;

    // `key` must not be 0 (the thread's own wake-up).
    bool add(int fd, std::uint64_t key);
    void rearm(int fd, std::uint64_t key);
    void remove(int fd);
    void setTicking(bool on);

private:
    void run();

    Ready ready_;
    std::function<void()> tick_;
    int epoll_ = -1;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> ticking_{false};
    std::thread thread_;
};

}  // namespace tavrel
