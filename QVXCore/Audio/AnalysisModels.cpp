#include "QVXCore/Audio/AnalysisModels.h"

#include "QVXCore/Audio/AudioToMIDI.h"

namespace tavrel {

std::shared_ptr<platform::ML::Model> AnalysisModel::get() {
    std::lock_guard guard(lock_);
    if (model_) return model_;
    auto resources = AudioToMIDI::resourcesFolder();
    auto runtime = AudioToMIDI::runtimeLibrary();
    if (!resources || !runtime) return nullptr;
    const auto file = *resources / "Models" / fileName_;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) || !std::filesystem::exists(*runtime, ec)) return nullptr;
    auto loaded = platform::ML::Model::load(*runtime, file);
    if (!loaded) return nullptr;
    model_ = *loaded;
    return model_;
}

void AnalysisModel::resetForTests() {
    std::lock_guard guard(lock_);
    model_.reset();
}

}  // namespace tavrel
