#include "Platform/Workspace/Workspace.h"

#include "Platform/Workspace/LinuxWorkspace.h"

#include <mutex>

namespace tavrel::platform {

namespace {
std::mutex gWorkspaceMutex;
std::shared_ptr<Workspace> gWorkspace;
}  // namespace

Workspace& workspace() {
    std::lock_guard lock(gWorkspaceMutex);
    if (!gWorkspace) gWorkspace = std::make_shared<LinuxWorkspace>();
    return *gWorkspace;
}

void setWorkspace(std::shared_ptr<Workspace> replacement) {
    // Replaced workspaces stay alive: a caller may still hold one.
    static std::vector<std::shared_ptr<Workspace>> retired;
    std::lock_guard lock(gWorkspaceMutex);
    if (gWorkspace) retired.push_back(gWorkspace);
    gWorkspace = std::move(replacement);
}

void resetWorkspace() { setWorkspace(nullptr); }

}  // namespace tavrel::platform
