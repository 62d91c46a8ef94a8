#pragma once

#include <functional>
#include <memory>

namespace tavrel::platform {

// Follows logind's PrepareForSleep on the system bus on a thread of its own:
// the observer hears true before the computer sleeps and false once it woke.
// Without a bus it hears nothing. Stops when destroyed.
class LogindSleepWatch {
public:
    using Observer = std::function<void(bool aboutToSleep)>;
    explicit LogindSleepWatch(Observer observer);
    ~LogindSleepWatch();
    LogindSleepWatch(const LogindSleepWatch&) = delete;
    LogindSleepWatch& operator=(const LogindSleepWatch&) = delete;

    // Whether the watch reached the bus and listens.
    bool listening() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tavrel::platform
