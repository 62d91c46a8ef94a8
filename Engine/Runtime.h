// Process-wide state of the engine: the loaded runtime's table, the engine
// lock and the shared runtime environment, and the error conventions.
#pragma once

#include "Engine/OrtApi.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace v2m {

// A failed runtime call: the runtime's own message and error code.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(const std::string& message, ort::ErrorCode code) : std::runtime_error(message), code_(code) {}
    ort::ErrorCode code() const { return code_; }

private:
    ort::ErrorCode code_;
};

// Thrown when a cancel callback answers yes.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("transcription cancelled") {}
};

// The one lock of the engine.
std::mutex& engineLock();

bool runtimeLoaded();

// The loaded runtime's functions; only valid once runtimeLoaded() is true.
const ort::Functions& ortFunctions();

// Throws RuntimeError for a failed status (and releases it); nothing for null.
void check(OrtStatus* status);

// The shared environment, created on first use. A failure to create it is
// reported as "loading <modelPath>: <message>" and retried next time.
OrtEnv* sharedEnvironment(const std::string& modelPath);

// Loads the runtime; returns the failure's message, or nothing on success.
// Expects the engine lock to be held.
std::optional<std::string> loadRuntime(const char* path);

// Copies a message into a caller's buffer: at most length - 1 bytes, NUL-padded.
void copyMessage(const std::string& message, char* buffer, int32_t length);

}  // namespace v2m
