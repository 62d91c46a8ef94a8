// Helpers of the audio-to-MIDI and sound library tests.
#pragma once

#include "QVXCore/Audio/AudioToMIDI.h"
#include "QVXCore/Audio/MonoLine.h"
#include "QVXCore/Audio/SoundPrint.h"
#include "QVXCore/Audio/SoundRecognizer.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {

// Sets (or clears) an environment variable for a scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Forgets every model and the engine's state, so each test starts afresh.
inline void forgetModels() {
    AudioToMIDI::resetForTests();
    MonoLine::resetForTests();
    SoundPrint::resetForTests();
    SoundRecognizer::resetForTests();
}

// The real runtime of the build, or none (the test then skips).
inline std::optional<std::filesystem::path> buildRuntime() {
    const std::filesystem::path runtime = std::filesystem::path(TAVREL_BUILD_RESOURCES) / "Frameworks" /
                                          "libonnxruntime.so.1";
    if (!std::filesystem::exists(runtime)) return std::nullopt;
    return runtime;
}

// A stand-in model made by make_sound_models.py, or none.
inline std::optional<std::filesystem::path> standInModel(const std::string& name) {
    const std::filesystem::path model = std::filesystem::path(AUDIO_TEST_MODELS) / (name + ".onnx");
    if (!std::filesystem::exists(model)) return std::nullopt;
    return model;
}

}  // namespace tavrel::test
