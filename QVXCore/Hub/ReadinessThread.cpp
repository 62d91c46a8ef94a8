#include "QVXCore/Hub/ReadinessThread.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tavrel {

ReadinessThread::ReadinessThread(Ready ready, std::function<void()> tick)
    : ready_(std::move(ready)), tick_(std::move(tick)) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0) {
        if (epoll_ >= 0) ::close(epoll_);
        if (wake_ >= 0) ::close(wake_);
        throw std::runtime_error("the readiness thread could not be made");
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = 0;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    thread_ = std::thread([this] { run(); });
}

ReadinessThread::~ReadinessThread() {
    stopping_ = true;
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(epoll_);
    ::close(wake_);
}

bool ReadinessThread::add(int fd, std::uint64_t key) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = key;
    return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
}

void ReadinessThread::rearm(int fd, std::uint64_t key) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = key;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
}

void ReadinessThread::remove(int fd) { ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr); }

void ReadinessThread::setTicking(bool on) {
    if (ticking_.exchange(on) == on || !on) return;
    // Wake the thread so that its next wait has a time limit.
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

void ReadinessThread::run() {
    epoll_event events[32];
    while (!stopping_) {
        const int count = ::epoll_wait(epoll_, events, 32, ticking_ ? 1000 : -1);
        if (stopping_) return;
        if (count < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (count == 0) {
            if (ticking_ && tick_) tick_();
            continue;
        }
        for (int i = 0; i < count; ++i) {
            if (events[i].data.u64 == 0) {
                std::uint64_t value;
                (void)!::read(wake_, &value, sizeof value);
                continue;
            }
            ready_(events[i].data.u64);
        }
    }
}

}  // namespace tavrel
