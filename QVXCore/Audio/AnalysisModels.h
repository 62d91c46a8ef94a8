#pragma once

#include "Platform/ML/OnnxModel.h"

#include <memory>
#include <mutex>
#include <string>

namespace tavrel {

// One model of the resources' "Models" folder, loaded on first use and kept
// for the process. Nothing is kept when there is no resources folder, no
// runtime, no file or the load fails, so the next call tries again.
class AnalysisModel {
public:
    explicit AnalysisModel(std::string fileName) : fileName_(std::move(fileName)) {}

    std::shared_ptr<platform::ML::Model> get();
    void resetForTests();

private:
    std::string fileName_;
    std::mutex lock_;
    std::shared_ptr<platform::ML::Model> model_;
};

}  // namespace tavrel
