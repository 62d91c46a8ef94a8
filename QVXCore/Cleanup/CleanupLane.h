#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace tavrel::Cleanup {

// One thread that takes one piece of work after another, for the many
// blocks of a file: cheaper than a thread per block. Without a thread, the
// work is done at once by the caller.
class Lane {
public:
    Lane() {
        try {
            thread_ = std::thread([this] { serve(); });
        } catch (const std::system_error&) {
        }
    }
    ~Lane() {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !work_; });
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    // Waits for the work before, then hands this over.
    void run(std::function<void()> work) {
        if (!thread_.joinable()) return work();
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !work_; });
            work_ = std::move(work);
        }
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !work_; });
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return work_ || stopping_; });
            if (!work_) return;
            lock.unlock();
            work_();
            lock.lock();
            work_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> work_;  // the piece under way; empty when idle
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tavrel::Cleanup
