#include "Platform/SimulatedProTools/Windows/SimulatedProToolsHeldBounce.h"

#include "Platform/SimulatedProTools/SimulatedProTools.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace tavrel::platform {

struct SimulatedProToolsHeldBounce::Impl {
    SimulatedProTools& pt;
    SimulatedProToolsWindows& windows;
    Options options;
    mutable std::mutex mutex;
    std::condition_variable released;
    MemoryAXNode::Ptr dialog;
    bool ended = false;
    int held = 0;
    int shown = 0;

    Impl(SimulatedProTools& pt_, SimulatedProToolsWindows& windows_, Options options_)
        : pt(pt_), windows(windows_), options(std::move(options_)) {}

    bool up(const MemoryAXNode::Ptr& node) const {
        if (!node) return false;
        const auto open = windows.openDialogs();
        return std::find(open.begin(), open.end(), node) != open.end();
    }

    void hold() {
        MemoryAXNode::Ptr node;
        {
            std::lock_guard lock(mutex);
            if (ended) return;
            if (!dialog) {
                dialog = windows.showDialog(options.dialog);
                ++shown;
                if (options.log) {
                    if (options.plugIn) options.log->plugInLoading(options.plugIn->first, options.plugIn->second);
                    else options.log->write("waiting for the user");
                }
            }
            if (!up(dialog)) return;  // answered: Pro Tools goes on
            node = dialog;
            ++held;
        }
        auto* manual = dynamic_cast<ManualClock*>(&clock());
        const auto realStart = std::chrono::steady_clock::now();
        Seconds waited{0};
        while (up(node) && waited < options.limit) {
            {
                // A moment of real time for the caller's thread to look.
                std::unique_lock lock(mutex);
                if (released.wait_for(lock, std::chrono::milliseconds(2), [&] { return ended; })) return;
            }
            if (manual) {
                manual->advance(options.step);
                waited += options.step;
            } else {
                waited = std::chrono::steady_clock::now() - realStart;
            }
        }
    }
};

SimulatedProToolsHeldBounce::SimulatedProToolsHeldBounce(SimulatedProTools& pt, SimulatedProToolsWindows& windows,
                                                         Options options)
    : impl_(std::make_shared<Impl>(pt, windows, std::move(options))) {
    std::weak_ptr<Impl> weak = impl_;
    const auto hold = [weak](const SimulatedProTools::Request&) {
        if (auto impl = weak.lock()) impl->hold();
    };
    pt.setHold(SimulatedProTools::exportMix, hold);
    pt.setHold(SimulatedProTools::bounceTrack, hold);
}

SimulatedProToolsHeldBounce::~SimulatedProToolsHeldBounce() {
    impl_->pt.setHold(SimulatedProTools::exportMix, nullptr);
    impl_->pt.setHold(SimulatedProTools::bounceTrack, nullptr);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->ended = true;
    }
    impl_->released.notify_all();
}

bool SimulatedProToolsHeldBounce::press(const std::string& title) {
    MemoryAXNode::Ptr node;
    {
        std::lock_guard lock(impl_->mutex);
        node = impl_->dialog;
    }
    if (!impl_->up(node)) return false;
    for (const auto& child : node->children())
        if (child->role() == "AXButton" && child->getAs<std::string>("AXTitle") == title)
            return child->element().performAction("AXPress") == AXError::success;
    return false;
}

bool SimulatedProToolsHeldBounce::showing() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->up(impl_->dialog);
}

int SimulatedProToolsHeldBounce::held() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->held;
}

int SimulatedProToolsHeldBounce::shown() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->shown;
}

}  // namespace tavrel::platform
