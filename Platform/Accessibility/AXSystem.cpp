#include "Platform/Accessibility/AXSystem.h"

#include "Platform/Accessibility/MemoryAX.h"

#include <mutex>
#include <vector>

namespace tavrel::platform {

namespace {
std::mutex gAccessibilityMutex;
std::shared_ptr<AXSystem> gAccessibility;
}  // namespace

AXSystem& accessibility() {
    std::lock_guard lock(gAccessibilityMutex);
    if (!gAccessibility) {
        // No host accessibility service on this platform: nothing to reach.
        auto none = std::make_shared<MemoryAXSystem>();
        none->setTrusted(false);
        gAccessibility = std::move(none);
    }
    return *gAccessibility;
}

void setAccessibility(std::shared_ptr<AXSystem> system) {
    // Callers may still hold a reference from accessibility(); replaced
    // services live on until the process ends (only tests replace them).
    static std::vector<std::shared_ptr<AXSystem>> retired;
    std::lock_guard lock(gAccessibilityMutex);
    if (gAccessibility) retired.push_back(gAccessibility);
    gAccessibility = std::move(system);
}

void resetAccessibility() { setAccessibility(nullptr); }

}  // namespace tavrel::platform
