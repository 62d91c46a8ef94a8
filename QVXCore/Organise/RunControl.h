#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace tavrel {

// Pause, resume, leaving out and re-ordering of a multi-project export run,
// shared by the controller (main thread) and the run (its background task).
// Requests take effect at the run's next checkpoint; the lock is held only
// for short reads and writes, never across a sleep or DriveStop's lock.
class RunControl {
public:
    using URL = std::filesystem::path;

    explicit RunControl(std::vector<URL> order);
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    void pause();
    // Clears the request; `waiting` is the run's to clear.
    void resume();
    bool isPaused() const;
    void setPaused(bool paused);
    // The run waits in a pause at a checkpoint.
    bool waiting() const;

    void setLeftOut(const URL& url, bool leftOut);
    bool isLeftOut(const URL& url) const;

    // Begun projects (`kept`) keep their places at the front; then those of
    // the new order the run holds, in that order; then the rest as before.
    // URLs the run does not hold are ignored.
    void reorder(const std::vector<URL>& newOrder, const std::set<URL>& kept);
    std::vector<URL> currentOrder() const;
    // The first project in order neither done nor left out.
    std::optional<URL> nextProject(const std::set<URL>& done) const;

    // The run's checkpoint: waits (0.1 s polls on the injected clock) while
    // paused. False means a stop was asked (DriveStop) and the run must end.
    bool waitWhilePaused();

    static constexpr double pollSeconds = 0.1;

private:
    void setWaiting(bool value);

    mutable std::mutex lock_;
    bool isPaused_ = false;
    bool waiting_ = false;
    std::vector<URL> order_;
    std::set<URL> leftOut_;
};

}  // namespace tavrel
