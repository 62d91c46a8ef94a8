#include "Engine/DrumModel.h"

#include "Engine/MelodicNotes.h"
#include "Engine/Runtime.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace v2m {
namespace {

using icu::RegexMatcher;
using icu::UnicodeString;

std::unique_ptr<RegexMatcher> matcher(const std::string& pattern, const UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    auto result = std::make_unique<RegexMatcher>(UnicodeString::fromUTF8(pattern), text, 0, status);
    if (U_FAILURE(status)) throw std::logic_error("bad pattern " + pattern);
    return result;
}

std::string group(RegexMatcher& m, int32_t index) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out;
    m.group(index, status).toUTF8String(out);
    return out;
}

bool find(RegexMatcher& m) {
    UErrorCode status = U_ZERO_ERROR;
    return m.find(status) && U_SUCCESS(status);
}

// The standard conversions, but a number they refuse names its key and file.
double toDouble(const std::string& text, const std::string& key, const std::string& path) {
    try {
        return std::stod(text);
    } catch (const std::exception&) {
        throw std::runtime_error("cannot read \"" + text + "\" as a number for " + key + " in " + path);
    }
}

int32_t toInt(const std::string& text, const std::string& key, const std::string& path) {
    try {
        return std::stoi(text, nullptr, 10);
    } catch (const std::exception&) {
        throw std::runtime_error("cannot read \"" + text + "\" as a note for " + key + " in " + path);
    }
}

// Group 1 of the array after "key": [ ... ], or nothing.
bool arrayOf(const UnicodeString& text, const std::string& key, std::string& inside) {
    auto m = matcher("\"" + key + "\"\\s*:\\s*\\[([^\\]]*)\\]", text);
    if (!find(*m)) return false;
    inside = group(*m, 1);
    return true;
}

}  // namespace

DrumSettings readSidecar(const std::string& source, const std::string& path) {
    DrumSettings settings;
    settings.path = path;
    const UnicodeString text = UnicodeString::fromUTF8(source);

    std::string inside;
    if (!arrayOf(text, "classes", inside)) throw std::runtime_error("no classes in " + path);
    const UnicodeString classes = UnicodeString::fromUTF8(inside);
    for (auto m = matcher("\"([^\"]+)\"", classes); find(*m);) settings.classes.push_back(group(*m, 1));

    if (!arrayOf(text, "thresholds", inside)) throw std::runtime_error("no thresholds in " + path);
    const UnicodeString thresholds = UnicodeString::fromUTF8(inside);
    for (auto m = matcher("[-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?", thresholds); find(*m);)
        settings.thresholds.push_back(toDouble(group(*m, 0), "thresholds", path));

    if (auto m = matcher("\"gate_db\"\\s*:\\s*([-+]?[0-9.]+)", text); find(*m)) {
        settings.gateDb = toDouble(group(*m, 1), "gate_db", path);
        settings.hasGate = true;
    }
    if (auto m = matcher("\"snare_clap_both\"\\s*:\\s*([-+]?[0-9.]+)", text); find(*m))
        settings.snareClapBoth = toDouble(group(*m, 1), "snare_clap_both", path);
    if (auto m = matcher("\"output_gm\"\\s*:\\s*\\{([^}]*)\\}", text); find(*m)) {
        const UnicodeString map = UnicodeString::fromUTF8(group(*m, 1));
        for (auto entry = matcher("\"([^\"]+)\"\\s*:\\s*([0-9]+)", map); find(*entry);)
            settings.outputGm[group(*entry, 1)] = toInt(group(*entry, 2), "output_gm", path);
    }
    if (settings.classes.empty() || settings.thresholds.size() != settings.classes.size())
        throw std::runtime_error("bad classes/thresholds in " + path);
    return settings;
}

Filterbank makeFilterbank() {
    using namespace drumSpectrum;
    const double binHz = static_cast<double>(sampleRate) / fftSize;
    std::vector<int32_t> centreBins;
    for (int x = -54; x <= 66; ++x) {
        const double hz = 440.0 * std::pow(2.0, x / 12.0);
        if (hz < 20.0 || hz > 20000.0) continue;
        int32_t best = 0;
        for (int32_t k = 1; k < bins; ++k)
            if (std::abs(k * binHz - hz) < std::abs(best * binHz - hz)) best = k;
        centreBins.push_back(best);
    }
    std::sort(centreBins.begin(), centreBins.end());
    centreBins.erase(std::unique(centreBins.begin(), centreBins.end()), centreBins.end());

    Filterbank bank;
    bank.bandCount = static_cast<int32_t>(centreBins.size()) - 2;
    bank.weights.assign(static_cast<std::size_t>(bank.bandCount) * bins, 0.0);
    for (int32_t i = 0; i < bank.bandCount; ++i) {
        const int32_t l = centreBins[i], c = centreBins[i + 1], r = centreBins[i + 2];
        double* row = bank.weights.data() + static_cast<std::size_t>(i) * bins;
        for (int32_t k = l; k < c; ++k) row[k] = static_cast<double>(k - l) / (c - l);
        for (int32_t k = c; k < r; ++k) row[k] = static_cast<double>(r - k) / (r - c);
        const double sum = pairwiseSum(row, bins);
        for (int32_t k = 0; k < bins; ++k) row[k] /= sum;
        bank.centres.push_back(static_cast<double>(std::max_element(row, row + bins) - row) * binHz);
    }
    return bank;
}

DrumModel::~DrumModel() {
    if (session != nullptr) ortFunctions().ReleaseSession(session);
    if (memory != nullptr) ortFunctions().ReleaseMemoryInfo(memory);
}

std::vector<float> DrumModel::run(std::vector<float>& logspec, int64_t frames) {
    const auto& f = ortFunctions();
    const int64_t shape[3] = {1, frames, filterbank.bandCount};
    const char* inputNames[1] = {"logspec"};
    const char* outputNames[1] = {"onset"};
    OrtValue* rawInput = nullptr;
    check(f.CreateTensorWithDataAsOrtValue(memory, logspec.data(), logspec.size() * sizeof(float), shape, 3,
                                           ort::ElementType::float32, &rawInput));
    std::unique_ptr<OrtValue, void (*)(OrtValue*)> input(rawInput, f.ReleaseValue);
    OrtValue* rawOutput = nullptr;
    const OrtValue* inputs[1] = {input.get()};
    OrtStatus* status = f.Run(session, nullptr, inputNames, inputs, 1, outputNames, 1, &rawOutput);
    std::unique_ptr<OrtValue, void (*)(OrtValue*)> output(rawOutput, f.ReleaseValue);
    check(status);

    OrtTensorTypeAndShapeInfo* rawShape = nullptr;
    check(f.GetTensorTypeAndShape(output.get(), &rawShape));
    std::unique_ptr<OrtTensorTypeAndShapeInfo, void (*)(OrtTensorTypeAndShapeInfo*)> info(
        rawShape, f.ReleaseTensorTypeAndShapeInfo);
    std::size_t rank = 0;
    check(f.GetDimensionsCount(info.get(), &rank));
    std::vector<int64_t> dims(rank);
    check(f.GetDimensions(info.get(), dims.data(), rank));
    ort::ElementType element = ort::ElementType::undefined;
    check(f.GetTensorElementType(info.get(), &element));
    const auto classes = static_cast<int64_t>(settings.classes.size());
    // Anything but [1, T, C] floats would be read past its end or misread.
    if (element != ort::ElementType::float32 || dims != std::vector<int64_t>{1, frames, classes}) {
        std::string shown;
        for (const int64_t d : dims) shown += (shown.empty() ? "" : ", ") + std::to_string(d);
        throw std::runtime_error(modelPath + ": output \"onset\" is [" + shown + "], not [1, " +
                                 std::to_string(frames) + ", " + std::to_string(classes) + "] floats");
    }
    void* raw = nullptr;
    check(f.GetTensorMutableData(output.get(), &raw));
    const float* data = static_cast<const float*>(raw);
    return std::vector<float>(data, data + frames * classes);
}

std::unique_ptr<DrumModel> loadDrumModel(const std::string& modelsFolder, const std::string& modelName,
                                         int32_t intraOpThreads) {
    const auto& f = ortFunctions();
    const std::string sidecarPath = modelsFolder + "/" + modelName + ".json";
    std::ifstream file(sidecarPath, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + sidecarPath);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

    auto model = std::make_unique<DrumModel>(readSidecar(text, sidecarPath), makeFilterbank());
    model->modelPath = modelsFolder + "/" + modelName + ".onnx";
    check(f.CreateCpuMemoryInfo(ort::AllocatorType::arena, ort::MemType::defaultType, &model->memory));
    try {
        OrtSessionOptions* rawOptions = nullptr;
        check(f.CreateSessionOptions(&rawOptions));
        std::unique_ptr<OrtSessionOptions, void (*)(OrtSessionOptions*)> options(rawOptions, f.ReleaseSessionOptions);
        check(f.SetSessionGraphOptimizationLevel(options.get(), ort::GraphOptimizationLevel::all));
        check(f.SetIntraOpNumThreads(options.get(), std::max(1, intraOpThreads)));
        OrtEnv* environment = sharedEnvironment(model->modelPath);
        check(f.CreateSession(environment, model->modelPath.c_str(), options.get(), &model->session));
    } catch (const RuntimeError& error) {
        throw std::runtime_error("loading " + model->modelPath + ": " + error.what());
    }
    return model;
}

}  // namespace v2m
