#include "QVXCore/Support/SerialQueue.h"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <utility>

namespace tavrel {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    thread_ = std::thread([this] { run(); });
    // Thread names are capped at 15 bytes; the end of the label tells most.
    std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(thread_.native_handle(), name.c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (isCurrent()) {
        // Released by one of its own jobs: it cannot wait for itself.
        std::fprintf(stderr, "%s: queue destroyed from its own job\n", label_.c_str());
        std::terminate();
    }
    thread_.join();
}

void SerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

bool SerialQueue::isCurrent() const { return runner_.load() == std::this_thread::get_id(); }

void SerialQueue::run() {
    runner_.store(std::this_thread::get_id());
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and everything queued has run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: a job failed: %s\n", label_.c_str(), error.what());
        } catch (...) {
            std::fprintf(stderr, "%s: a job failed\n", label_.c_str());
        }
    }
}

namespace MainQueue {

namespace {
std::mutex gMutex;
std::deque<std::function<void()>> gJobs;
std::function<void(std::function<void()>)> gDispatcher;
}  // namespace

void post(std::function<void()> job) {
    std::function<void(std::function<void()>)> dispatcher;
    {
        std::lock_guard lock(gMutex);
        if (!gDispatcher) {
            gJobs.push_back(std::move(job));
            return;
        }
        dispatcher = gDispatcher;
    }
    // Outside the lock: the event loop may run the job at once.
    dispatcher(std::move(job));
}

void bind(std::function<void(std::function<void()>)> dispatcher) {
    std::deque<std::function<void()>> waiting;
    {
        std::lock_guard lock(gMutex);
        gDispatcher = dispatcher;
        if (gDispatcher) waiting.swap(gJobs);
    }
    for (auto& job : waiting) dispatcher(std::move(job));
}

std::size_t drain() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(gMutex);
            if (gJobs.empty()) return ran;
            job = std::move(gJobs.front());
            gJobs.pop_front();
        }
        job();
        ++ran;
    }
}

void resetForTests() {
    std::deque<std::function<void()>> dropped;
    std::lock_guard lock(gMutex);
    dropped.swap(gJobs);
    gDispatcher = nullptr;
}

}  // namespace MainQueue

}  // namespace tavrel
