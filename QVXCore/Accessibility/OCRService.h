#pragma once

#include "QVXCore/Accessibility/ProbeRecords.h"
#include "Platform/WindowServer/WindowServer.h"

#include <memory>
#include <string>
#include <vector>

namespace tavrel {

class Redactor;

// Reads the text in a captured picture. Recognised text passes the redactor
// before it is kept. Never fails: what went wrong is the result's error.
class OCRService {
public:
    virtual ~OCRService() = default;
    // Languages are the report's tags ("en-US", "zh-Hans"); custom words help
    // the recogniser with the studio's own words. Lines shorter than
    // `minimumTextHeight` (a fraction of the picture's height) are left out.
    virtual OCRResult recognize(const platform::WindowImage& image, const Redactor& redactor,
                                const std::vector<std::string>& languages,
                                const std::vector<std::string>& customWords, double minimumTextHeight) = 0;

    // The words a diagnostic run passes.
    static const std::vector<std::string>& standardCustomWords();
    // The service in use: Tesseract unless a test puts in another.
    static OCRService& current();
    static void setCurrent(std::shared_ptr<OCRService> service);
    static void resetForTests();
};

// Tesseract's reading, at its most accurate level, a line an observation.
class TesseractOCR final : public OCRService {
public:
    OCRResult recognize(const platform::WindowImage& image, const Redactor& redactor,
                        const std::vector<std::string>& languages, const std::vector<std::string>& customWords,
                        double minimumTextHeight) override;

    // "en-US" → "eng", "zh-Hans" → "chi_sim"; none for a language it lacks.
    static std::optional<std::string> tesseractLanguage(const std::string& tag);
};

}  // namespace tavrel
