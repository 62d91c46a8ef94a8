#include "Platform/Session/LogindSleepWatch.h"

#include <systemd/sd-bus.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace tavrel::platform {

struct LogindSleepWatch::State {
    Observer observer;
    sd_bus* bus = nullptr;
    sd_bus_slot* match = nullptr;
    int stop = -1;  // an eventfd that ends the loop
    std::thread thread;

    static int onSignal(sd_bus_message* message, void* data, sd_bus_error*) {
        int sleeping = 0;
        if (sd_bus_message_read(message, "b", &sleeping) >= 0) {
            auto* state = static_cast<State*>(data);
            if (state->observer) state->observer(sleeping != 0);
        }
        return 0;
    }

    // Waits on the bus and the stop descriptor alone: no time-outs of its own
    // beyond what sd-bus asks for.
    void run() {
        while (true) {
            int r = 0;
            while ((r = sd_bus_process(bus, nullptr)) > 0) {
            }
            if (r < 0) return;
            pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {stop, POLLIN, 0}};
            uint64_t usec = UINT64_MAX;
            sd_bus_get_timeout(bus, &usec);
            int timeout = -1;
            if (usec != UINT64_MAX) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                const uint64_t nowUsec = static_cast<uint64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
                timeout = usec > nowUsec ? static_cast<int>(std::min<uint64_t>((usec - nowUsec + 999) / 1000, 60'000)) : 0;
            }
            if (::poll(fds, 2, timeout) < 0 && errno != EINTR) return;
            if (fds[1].revents & POLLIN) return;
        }
    }
};

LogindSleepWatch::LogindSleepWatch(Observer observer) : state_(std::make_unique<State>()) {
    state_->observer = std::move(observer);
    if (sd_bus_open_system(&state_->bus) < 0) {
        state_->bus = nullptr;
        return;
    }
    if (sd_bus_match_signal(state_->bus, &state_->match, "org.freedesktop.login1", "/org/freedesktop/login1",
                            "org.freedesktop.login1.Manager", "PrepareForSleep", &State::onSignal, state_.get()) < 0) {
        sd_bus_flush_close_unref(state_->bus);
        state_->bus = nullptr;
        return;
    }
    state_->stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    state_->thread = std::thread([state = state_.get()] { state->run(); });
}

LogindSleepWatch::~LogindSleepWatch() {
    if (state_->thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(state_->stop, &one, sizeof one);
        state_->thread.join();
    }
    if (state_->stop >= 0) ::close(state_->stop);
    sd_bus_slot_unref(state_->match);
    if (state_->bus) sd_bus_flush_close_unref(state_->bus);
}

bool LogindSleepWatch::listening() const { return state_->thread.joinable(); }

}  // namespace tavrel::platform
