#include "Platform/Workspace/Workspace.h"

#include "Platform/System/ServiceSlot.h"
#include "Platform/Workspace/LinuxWorkspace.h"

namespace tavrel::platform {

namespace {

ServiceSlot<Workspace>& slot() {
    static ServiceSlot<Workspace> instance([] { return std::make_shared<LinuxWorkspace>(); });
    return instance;
}

}  // namespace

Workspace& workspace() { return slot().get(); }

void setWorkspace(std::shared_ptr<Workspace> replacement) { slot().set(std::move(replacement)); }

void resetWorkspace() { slot().reset(); }

}  // namespace tavrel::platform
