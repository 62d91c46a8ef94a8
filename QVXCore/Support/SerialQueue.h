#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tavrel {

// A named queue that runs its jobs one at a time, in order, on a thread of
// its own ("qvx.profilestore", "qvx.auditlog", ...).
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();  // finishes queued jobs, then stops
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    // An exception that escapes an async job is reported on standard error
    // and the queue goes on.
    void async(std::function<void()> job);
    // Runs the job on the queue and waits for its result (an exception the
    // job throws comes out here). Called from a job of the same queue it
    // would wait for itself: throws std::logic_error instead.
    template <class F>
    auto sync(F&& job) -> decltype(job()) {
        if (isCurrent()) throw std::logic_error("SerialQueue::sync called on its own queue \"" + label_ + "\"");
        std::packaged_task<decltype(job())()> task(std::forward<F>(job));
        auto result = task.get_future();
        async([&task] { task(); });
        return result.get();
    }
    bool isCurrent() const;

private:
    void run();
    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::atomic<std::thread::id> runner_{};
    std::thread thread_;
};

// The main queue: the application binds it to its event loop; the core
// posts results to it and never waits on it from a worker. Tests pump it.
namespace MainQueue {
void post(std::function<void()> job);
// Installs the function that hands a job to the event loop. Without one,
// jobs wait until drain() is called.
void bind(std::function<void(std::function<void()>)> dispatcher);
// Runs every job posted so far (and those they post); gives how many ran.
// Binding a dispatcher hands it the jobs that were waiting.
std::size_t drain();
void resetForTests();
}  // namespace MainQueue

}  // namespace tavrel
