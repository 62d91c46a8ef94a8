#include "Platform/Accessibility/AXSystem.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/System/ServiceSlot.h"

namespace tavrel::platform {

namespace {

ServiceSlot<AXSystem>& slot() {
    // No host accessibility service on this platform: nothing to reach.
    static ServiceSlot<AXSystem> instance([] {
        auto none = std::make_shared<MemoryAXSystem>();
        none->setTrusted(false);
        return std::shared_ptr<AXSystem>(std::move(none));
    });
    return instance;
}

}  // namespace

AXSystem& accessibility() { return slot().get(); }

void setAccessibility(std::shared_ptr<AXSystem> system) { slot().set(std::move(system)); }

void resetAccessibility() { slot().reset(); }

}  // namespace tavrel::platform
