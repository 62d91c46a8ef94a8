#include "QVXCore/Naming/WordLists.h"

#include "QVXCore/Support/Text.h"

#include "QVXCore/Support/Settings.h"

#include <unicode/utf8.h>
#include <zlib.h>

#include <system_error>

namespace tavrel::WordLists {

namespace {

// The system lists are a few megabytes; anything far beyond that is not a
// word list (or is a compressed bomb) and is not read.
constexpr std::size_t maximumListBytes = 64u << 20;

std::filesystem::path configuredPath(const char* key, const char* fallback) {
    if (auto value = settingValue(key); value && value->is_string()) {
        auto text = value->get<std::string>();
        if (!text.empty()) return text;
    }
    return fallback;
}

// gzread passes a plain file through unchanged, so one reader serves both.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::string text;
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        int got = gzread(file, buffer, sizeof buffer);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > maximumListBytes) {
            ok = false;
            break;
        }
    }
    // A truncated or corrupt stream ends with an error, not with a short list.
    int closed = gzclose(file);
    if (!ok || closed != Z_OK) return std::nullopt;
    return text;
}

}  // namespace

std::filesystem::path mainListPath() { return configuredPath(mainListKey, defaultMainList); }
std::filesystem::path nameListPath() { return configuredPath(nameListKey, defaultNameList); }

std::optional<std::string> read(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path chosen = path;
    if (!std::filesystem::is_regular_file(path, error)) {
        chosen += ".gz";
        if (!std::filesystem::is_regular_file(chosen, error)) return std::nullopt;
    }
    auto text = readFile(chosen);
    if (!text || !Text::isValidUTF8(*text)) return std::nullopt;
    return text;
}

}  // namespace tavrel::WordLists
