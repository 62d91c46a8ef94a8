#include "QVXCore/Organise/RunControl.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"

#include <algorithm>

namespace tavrel {

RunControl::RunControl(std::vector<URL> order) : order_(std::move(order)) {}

void RunControl::pause() {
    std::lock_guard guard(lock_);
    isPaused_ = true;
}

void RunControl::resume() {
    std::lock_guard guard(lock_);
    isPaused_ = false;
}

bool RunControl::isPaused() const {
    std::lock_guard guard(lock_);
    return isPaused_;
}

void RunControl::setPaused(bool paused) {
    std::lock_guard guard(lock_);
    isPaused_ = paused;
}

bool RunControl::waiting() const {
    std::lock_guard guard(lock_);
    return waiting_;
}

void RunControl::setWaiting(bool value) {
    std::lock_guard guard(lock_);
    waiting_ = value;
}

void RunControl::setLeftOut(const URL& url, bool leftOut) {
    std::lock_guard guard(lock_);
    if (leftOut) {
        leftOut_.insert(url);
    } else {
        leftOut_.erase(url);
    }
}

bool RunControl::isLeftOut(const URL& url) const {
    std::lock_guard guard(lock_);
    return leftOut_.contains(url);
}

void RunControl::reorder(const std::vector<URL>& newOrder, const std::set<URL>& kept) {
    std::lock_guard guard(lock_);
    auto holds = [](const std::vector<URL>& list, const URL& url) {
        return std::find(list.begin(), list.end(), url) != list.end();
    };
    std::vector<URL> front, mentioned, rest;
    for (const auto& url : order_)
        if (kept.contains(url)) front.push_back(url);
    for (const auto& url : newOrder)
        if (holds(order_, url) && !kept.contains(url) && !holds(mentioned, url)) mentioned.push_back(url);
    for (const auto& url : order_)
        if (!kept.contains(url) && !holds(mentioned, url)) rest.push_back(url);
    order_ = std::move(front);
    order_.insert(order_.end(), mentioned.begin(), mentioned.end());
    order_.insert(order_.end(), rest.begin(), rest.end());
}

std::vector<RunControl::URL> RunControl::currentOrder() const {
    std::lock_guard guard(lock_);
    return order_;
}

std::optional<RunControl::URL> RunControl::nextProject(const std::set<URL>& done) const {
    std::lock_guard guard(lock_);
    for (const auto& url : order_)
        if (!done.contains(url) && !leftOut_.contains(url)) return url;
    return std::nullopt;
}

bool RunControl::waitWhilePaused() {
    // DriveStop has its own lock: it is asked only with ours released.
    if (!isPaused()) return !DriveStop::wasPressed();
    setWaiting(true);
    while (isPaused()) {
        if (DriveStop::wasPressed()) {
            setWaiting(false);
            return false;
        }
        platform::clock().sleep(platform::Seconds(pollSeconds));
    }
    const bool stopped = DriveStop::wasPressed();
    setWaiting(false);
    return !stopped;
}

}  // namespace tavrel
