#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::platform::ML {

// A tensor of 32-bit floats: its shape and its values, row-major.
struct Tensor {
    std::vector<int64_t> shape;
    std::vector<float> values;

    bool operator==(const Tensor&) const = default;
};

// An ONNX model run on the CPU by the ONNX Runtime library the engine uses
// (dlopen of the same file gives the same library). The runtime is loaded
// once per process; a failed load is tried again next time. A loaded model
// may be run from several threads at once.
class Model {
public:
    using Failure = std::string;

    static std::expected<std::shared_ptr<Model>, Failure> load(const std::filesystem::path& runtimeLibrary,
                                                              const std::filesystem::path& modelFile);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Runs the model on one named float input and gives one named float
    // output.
    std::expected<Tensor, Failure> run(const std::string& inputName, const Tensor& input,
                                       const std::string& outputName) const;

private:
    struct Session;
    explicit Model(std::unique_ptr<Session> session);
    std::unique_ptr<Session> session_;
};

}  // namespace tavrel::platform::ML
