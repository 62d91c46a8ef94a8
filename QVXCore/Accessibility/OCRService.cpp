#include "QVXCore/Accessibility/OCRService.h"

#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Support/Text.h"
#include "Platform/System/Clock.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

namespace tavrel {

const std::vector<std::string>& OCRService::standardCustomWords() {
    static const std::vector<std::string> words{"808",  "909",   "707",   "Rhodes", "Wurli",     "Serum",
                                                "Kontakt", "Omnisphere", "Hi-Hat", "Hihat", "OH", "CH",
                                                "Perc", "Adlib", "Adlibs", "DI",     "Sub",       "Sidechain",
                                                "Bus",  "Aux",   "Stem",  "Vox",    "BGV",       "FX"};
    return words;
}

namespace {
std::mutex serviceMutex;
std::shared_ptr<OCRService>& slot() {
    static std::shared_ptr<OCRService> service;
    return service;
}
// Replaced services stay alive: a caller may still hold one.
std::vector<std::shared_ptr<OCRService>>& retired() {
    static std::vector<std::shared_ptr<OCRService>> kept;
    return kept;
}
}  // namespace

OCRService& OCRService::current() {
    std::lock_guard lock(serviceMutex);
    if (!slot()) slot() = std::make_shared<TesseractOCR>();
    return *slot();
}

void OCRService::setCurrent(std::shared_ptr<OCRService> service) {
    std::lock_guard lock(serviceMutex);
    if (slot()) retired().push_back(slot());
    slot() = std::move(service);
}

void OCRService::resetForTests() { setCurrent(nullptr); }

std::optional<std::string> TesseractOCR::tesseractLanguage(const std::string& tag) {
    const auto lower = Text::lowercased(tag);
    if (lower == "en" || lower.starts_with("en-")) return "eng";
    if (lower == "zh-hans" || lower == "zh-cn" || lower == "zh") return "chi_sim";
    return std::nullopt;
}

OCRResult TesseractOCR::recognize(const platform::WindowImage& image, const Redactor& redactor,
                                  const std::vector<std::string>& languages,
                                  const std::vector<std::string>& customWords, double minimumTextHeight) {
    auto& clock = platform::clock();
    const auto started = clock.monotonicNow();
    OCRResult result;
    result.imageWidth = image.width;
    result.imageHeight = image.height;
    result.recognitionLevel = "accurate";
    result.languages = languages;
    auto done = [&] {
        result.elapsedSeconds = platform::Seconds(clock.monotonicNow() - started).count();
        return result;
    };
    if (!image.isWellFormed() || image.width == 0 || image.height == 0) {
        result.error = "The captured picture is empty.";
        return done();
    }
    std::string tessLanguages;
    for (const auto& tag : languages)
        if (auto code = tesseractLanguage(tag); code && tessLanguages.find(*code) == std::string::npos)
            tessLanguages += (tessLanguages.empty() ? "" : "+") + *code;
    if (tessLanguages.empty()) tessLanguages = "eng";

    // The custom words go in as the recogniser's user words, from a private file.
    std::string wordsPath = (std::filesystem::temp_directory_path() / "tavrel-ocr-words-XXXXXX").string();
    const int fd = ::mkstemp(wordsPath.data());
    if (fd >= 0) {
        std::string words;
        for (const auto& word : customWords) words += word + "\n";
        [[maybe_unused]] auto written = ::write(fd, words.data(), words.size());
        ::close(fd);
    }
    struct Remove {
        std::string path;
        ~Remove() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove(path, ignored);
        }
    } remove{fd >= 0 ? wordsPath : std::string()};

    tesseract::TessBaseAPI api;
    std::vector<std::string> names, values;
    if (fd >= 0) {
        names = {"user_words_file", "load_system_dawg"};
        values = {wordsPath, "1"};
    }
    if (api.Init(nullptr, tessLanguages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0) {
        result.error = "The text recogniser could not load the languages " + tessLanguages + ".";
        return done();
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(image.rgba.data(), image.width, image.height, 4, image.width * 4);
    api.SetSourceResolution(static_cast<int>(72 * std::max(1.0, image.scale)));
    if (api.Recognize(nullptr) != 0) {
        result.error = "The text recogniser failed on the picture.";
        api.End();
        return done();
    }
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    const auto level = tesseract::RIL_TEXTLINE;
    if (it) do {
            std::unique_ptr<char[]> raw(it->GetUTF8Text(level));
            if (!raw) continue;
            const auto text = Text::trimmed(raw.get());
            if (text.empty()) continue;
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            it->BoundingBox(level, &x1, &y1, &x2, &y2);
            const double height = static_cast<double>(y2 - y1) / image.height;
            if (height < minimumTextHeight) continue;
            OCRObservation observation;
            observation.text = redactor.redactLabel(text);
            observation.confidence = std::clamp(it->Confidence(level) / 100.0, 0.0, 1.0);
            observation.box = {static_cast<double>(x1) / image.width, static_cast<double>(y1) / image.height,
                               static_cast<double>(x2 - x1) / image.width, height};
            observation.characterCount = static_cast<int>(Text::characterCount(text));
            observation.charClasses = Redactor::charClasses(text);
            result.observations.push_back(std::move(observation));
        } while (it->Next(level));
    it.reset();
    api.End();
    return done();
}

}  // namespace tavrel
