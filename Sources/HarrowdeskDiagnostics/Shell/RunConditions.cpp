#include "Sources/HarrowdeskDiagnostics/Shell/RunConditions.h"

#include <algorithm>
#include <mutex>

namespace tavrel::app::RunConditions {

namespace {
std::mutex mutex;
std::vector<std::string>& stored() {
    static std::vector<std::string> arguments;
    return arguments;
}
bool has(const std::string& flag) {
    const auto& args = arguments();
    return std::find(args.begin(), args.end(), flag) != args.end();
}
}  // namespace

void setArguments(std::vector<std::string> arguments) {
    std::lock_guard lock(mutex);
    stored() = std::move(arguments);
}

const std::vector<std::string>& arguments() {
    std::lock_guard lock(mutex);
    return stored();
}

bool isRenderRun() { return has("--render-ui") || has("--render-account"); }

bool isScriptedRun() { return isRenderRun() || has("--selection-selftest") || has("--tour-check"); }

std::optional<std::string> valueAfter(const std::string& flag) {
    const auto& args = arguments();
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end() || it + 1 == args.end()) return std::nullopt;
    return *(it + 1);
}

}  // namespace tavrel::app::RunConditions
