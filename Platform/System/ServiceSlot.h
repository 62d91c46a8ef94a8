#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tavrel::platform {

// The process-wide current instance of one platform service. Until one is
// installed, the slot makes its default on first use. Replaced instances
// live on until the process ends, since a caller may still hold a reference
// (only tests replace services).
template <class Service>
class ServiceSlot {
public:
    explicit ServiceSlot(std::function<std::shared_ptr<Service>()> makeDefault)
        : makeDefault_(std::move(makeDefault)) {}

    Service& get() {
        std::lock_guard lock(mutex_);
        if (!current_) current_ = makeDefault_();
        return *current_;
    }

    void set(std::shared_ptr<Service> replacement) {
        std::lock_guard lock(mutex_);
        if (current_) retired_.push_back(std::move(current_));
        current_ = std::move(replacement);
    }

    void reset() { set(nullptr); }

private:
    std::function<std::shared_ptr<Service>()> makeDefault_;
    std::mutex mutex_;
    std::shared_ptr<Service> current_;
    std::vector<std::shared_ptr<Service>> retired_;
};

}  // namespace tavrel::platform
