#include "Platform/Power/Power.h"

#include "Platform/Power/LinuxPower.h"
#include "Platform/System/ServiceSlot.h"

namespace tavrel::platform {

class MemoryPower::Hold final : public PowerHold {
public:
    Hold(MemoryPower& owner, std::size_t index) : owner_(owner), index_(index) {}
    ~Hold() override { release(); }
    void reassert() override {
        std::lock_guard lock(owner_.mutex_);
        if (!owner_.records_[index_].released) ++owner_.records_[index_].reasserts;
    }
    void release() override {
        std::lock_guard lock(owner_.mutex_);
        owner_.records_[index_].released = true;
    }

private:
    MemoryPower& owner_;
    std::size_t index_;
};

std::shared_ptr<PowerHold> MemoryPower::hold(const std::string& why, bool display) {
    std::lock_guard lock(mutex_);
    records_.push_back({why, display, false, 0});
    return std::make_shared<Hold>(*this, records_.size() - 1);
}

std::vector<MemoryPower::Record> MemoryPower::holds() const {
    std::lock_guard lock(mutex_);
    return records_;
}

int MemoryPower::activeHolds() const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& r : records_) count += r.released ? 0 : 1;
    return count;
}

int MemoryPower::reasserts() const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& r : records_) count += r.reasserts;
    return count;
}

namespace {
ServiceSlot<Power>& slot() {
    static ServiceSlot<Power> instance([] { return std::make_shared<LinuxPower>(); });
    return instance;
}
}  // namespace

Power& power() { return slot().get(); }
void setPower(std::shared_ptr<Power> replacement) { slot().set(std::move(replacement)); }
void resetPower() { slot().reset(); }

}  // namespace tavrel::platform
