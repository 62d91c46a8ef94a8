#include "Engine/Runtime.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace v2m {
namespace {

ort::Functions functions;
std::atomic<bool> loaded{false};

std::mutex environmentLock;
OrtEnv* environment = nullptr;

}  // namespace

std::mutex& engineLock() {
    static std::mutex lock;
    return lock;
}

bool runtimeLoaded() { return loaded.load(std::memory_order_acquire); }

const ort::Functions& ortFunctions() { return functions; }

void check(OrtStatus* status) {
    if (status == nullptr) return;
    const char* text = functions.GetErrorMessage(status);
    std::string message = text != nullptr ? text : "";
    const ort::ErrorCode code = functions.GetErrorCode(status);
    functions.ReleaseStatus(status);
    throw RuntimeError(message, code);
}

OrtEnv* sharedEnvironment(const std::string& modelPath) {
    std::lock_guard guard(environmentLock);
    if (environment != nullptr) return environment;
    try {
        OrtEnv* created = nullptr;
        check(functions.CreateEnv(ort::LoggingLevel::warning, "vocal-midi", &created));
        environment = created;
    } catch (const RuntimeError& error) {
        throw std::runtime_error("loading " + modelPath + ": " + error.what());
    }
    return environment;
}

std::optional<std::string> loadRuntime(const char* path) {
    if (runtimeLoaded()) return std::nullopt;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* text = dlerror();
        return std::string(text != nullptr ? text : "dlopen failed");
    }
    // A library that turns out not to serve is closed again, so a retry
    // does not leave one more handle open each time.
    auto getApiBase = reinterpret_cast<OrtGetApiBaseFunction>(dlsym(library, "OrtGetApiBase"));
    if (getApiBase == nullptr) {
        dlclose(library);
        return std::string("OrtGetApiBase not found");
    }
    const OrtApiBase* base = getApiBase();
    const OrtApi* api = base != nullptr ? base->GetApi(ort::apiVersion) : nullptr;
    if (api == nullptr) {
        dlclose(library);
        return std::string("this ONNX Runtime does not offer the API version the engine was built for");
    }
    functions = ort::functionsOf(api);
    loaded.store(true, std::memory_order_release);
    return std::nullopt;  // the handle stays open for the life of the process
}

void copyMessage(const std::string& message, char* buffer, int32_t length) {
    if (buffer == nullptr || length <= 0) return;
    const std::size_t room = static_cast<std::size_t>(length) - 1;
    const std::size_t used = std::min(room, message.size());
    std::memcpy(buffer, message.data(), used);
    std::memset(buffer + used, 0, static_cast<std::size_t>(length) - used);
}

}  // namespace v2m
