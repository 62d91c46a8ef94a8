#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "Platform/System/Clock.h"

#include <functional>
#include <memory>
#include <string>

namespace tavrel::platform {

// Receives notifications ("AXMenuOpened" and the like) for one process.
// Callbacks run on the thread that calls AXSystem::runLoopSlice.
class AXObserver {
public:
    using Callback = std::function<void(const AXElement& element, const std::string& notification)>;
    virtual ~AXObserver() = default;
    virtual AXError add(const AXElement& element, const std::string& notification) = 0;
    virtual AXError remove(const AXElement& element, const std::string& notification) = 0;
};

// The accessibility service of the machine: application elements, hit
// testing, observers and the trust check.
class AXSystem {
public:
    virtual ~AXSystem() = default;
    // A fresh reference to the application element of a process. An element
    // of a process that is gone answers invalidUIElement or cannotComplete.
    virtual AXElement application(int32_t pid) = 0;
    // The element at a screen point (top-left origin, points), asked through
    // the given application element (or the system-wide one when null).
    virtual AXResult<AXElement> elementAtPosition(const AXElement& application, float x, float y) = 0;
    virtual bool isProcessTrusted() = 0;
    virtual AXResult<std::unique_ptr<AXObserver>> makeObserver(int32_t pid, AXObserver::Callback callback) = 0;
    // Delivers pending notifications to observers created on this thread,
    // waiting up to `duration` on the process clock for one to arrive.
    virtual void runLoopSlice(Seconds duration) = 0;
};

// The process-wide accessibility service. Until one is installed it is a
// service with no applications (every element invalid, not trusted).
AXSystem& accessibility();
void setAccessibility(std::shared_ptr<AXSystem> system);
void resetAccessibility();

}  // namespace tavrel::platform
